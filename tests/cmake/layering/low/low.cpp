int CheckLow() { return 1; }
