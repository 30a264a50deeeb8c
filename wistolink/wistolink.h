// libWistolink: the Bluetooth link to the recorder. It carries the same command and reply bytes
// as the serial port. Safe to call from several threads at once; never writes past maxLength.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Shows the library's device dialog; 1 when a recorder is linked.
int mydlldlg(void);
// Nonzero while a recorder is linked.
int WSABT_IsConnected(void);
// Opens the data channel to the linked recorder.
void ConnectSocket(void);
// Sends length bytes; nonzero when all were sent.
int WSABT_SendData(const unsigned char* buffer, int length);
// Reads at most maxLength bytes, waiting up to waitUnits x 10 ms for the first; returns the count.
int WSABT_RecvData(unsigned char* buffer, int maxLength, int waitUnits);

#ifdef __cplusplus
}
#endif
