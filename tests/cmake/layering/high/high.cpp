int CheckHigh() { return 2; }
