// libWistolink: the Bluetooth link to the recorder. It carries the same command and reply bytes
// as the serial port.
//
// The link is an RFCOMM serial channel to a recorder chosen in the library's own device dialog
// (mydlldlg). When the environment variable WISTOLINK_ENDPOINT names a path, a pseudo-terminal or
// a Unix stream socket, the library links to that path instead and needs no dialog: the link is
// made on the first call that asks for it.
//
// Every function may be called from several threads at once (the user-interface thread and the
// two download threads). No function writes past the length it is given. Pairing, and any PIN it
// needs, is left to the system's Bluetooth agent.
#pragma once

#if defined(WISTOLINK_BUILD)
#define WISTOLINK_API __attribute__((visibility("default")))
#else
#define WISTOLINK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Shows the library's device dialog (search, choose, connect); 1 when a recorder is linked,
// else 0. With WISTOLINK_ENDPOINT set it links to the endpoint without a dialog.
WISTOLINK_API int mydlldlg(void);
// Nonzero while a recorder is linked.
WISTOLINK_API int WSABT_IsConnected(void);
// Opens the data channel to the linked recorder when it is not open; nothing when it is.
WISTOLINK_API void ConnectSocket(void);
// Sends length bytes; nonzero when all were sent.
WISTOLINK_API int WSABT_SendData(const unsigned char* buffer, int length);
// Places at most maxLength bytes in buffer and returns their count (0: nothing came). The wait
// bound waitUnits counts 10 ms units: the call waits up to waitUnits x 10 ms for the first byte,
// then takes what has arrived and returns without waiting for the buffer to fill.
WISTOLINK_API int WSABT_RecvData(unsigned char* buffer, int maxLength, int waitUnits);

#ifdef __cplusplus
}
#endif
