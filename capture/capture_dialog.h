// The "New Data Capture" dialog (template 127): connects to the recorder by itself when it
// opens, downloads the announced frames with the two download threads, lists one line per
// recording ID that arrived and on Done makes the chosen ID the current recording, opened in the
// trend view.
//
// The dialog object owns every piece of link state: the serial port and the counts (through
// CDeviceLink), the frame parser, the frame-done event and both download threads (through
// CDownloadEngine). Its destruction ends the threads before the port is closed.
#pragma once

#include "capture/device_link.h"
#include "capture/download.h"

#include <QDialog>
#include <QString>

class CDeletingData;
class CMyProgressCtrl;
class QAbstractButton;
class QComboBox;
class QEvent;
class QListWidget;

inline constexpr int IDD_NEW_DATA_CAPTURE = 127;
inline constexpr int IDC_START = 1002;
inline constexpr int IDC_LIST_INFO = 1003;
inline constexpr int IDC_CAPTURE_PROGRESS = 1004;
inline constexpr int IDC_STOP = 1005;
inline constexpr int IDC_FOLD_LINE = 1035;
inline constexpr int IDC_PORT_COMBO = 1037;
inline constexpr int IDC_SET_DATE_AND_TIME = 1043;
inline constexpr int IDC_DELETE_DATA = 32804;
inline constexpr int IDC_EXTEND = 4;

inline constexpr int IDS_PLEASE_SELECT_ID = 121; // "Please select patient ID"
inline constexpr int IDS_SYNC_ERROR = 122; // "Synchronization error!"
inline constexpr int IDS_CONNECT_SUCCEED_TOTAL = 123; // "Connect succeed! Total"
inline constexpr int IDS_DONE = 126; // "Done"
inline constexpr int IDS_START = 130; // "Start"
inline constexpr int IDS_FRAMES = 140; // "Frames!"
inline constexpr int IDS_NO_DATA = 144; // "no data!"
inline constexpr int IDS_TOTAL = 146; // "total"
inline constexpr int IDS_GROUPS = 147; // "Groups"
inline constexpr int IDS_STANDARD = 171; // "<<Standard"
inline constexpr int IDS_EXTEND = 172; // "Extend >>"

// The list line of one ID: "ID %3d     " total " %10d " Groups. The Other-ID selection builds
// the same line.
QString IdListLine(int id, int sampleCount);
// The ID of a list line: its first six characters, of these the last four, without blanks.
int IdOfListLine(const QString& line);
// Copies at most kMaxSamples samples of the ID into the current recording, in the order the
// device type in force gives; returns the number copied.
int CopyIdIntoCurrentRecording(int id);

class CDlgChooseType : public QDialog, public CDeviceLink, public CDownloadEngine {
    Q_OBJECT
public:
    explicit CDlgChooseType(QWidget* parent = nullptr);
    ~CDlgChooseType() override;

    // Initialises (which connects and starts the download when the link allows) and runs the
    // dialog: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    // Esc, the close box and Cancel.
    void reject() override;

    QListWidget* m_listInfo = nullptr;
    CMyProgressCtrl* m_progress = nullptr;
    QComboBox* m_comboPort = nullptr;
    int m_bExtended = 0;
    int m_nFullHeight = 0;

    // Handlers, in the order of the dialog's messages.
    void OnStartOrDone();
    void OnDblClkList() { }
    void OnStop();
    // Delete Data and Set Date And Time (capture/delete_data.cpp, capture/set_clock.cpp).
    void OnDeleteData();
    int OnCaptureDone();
    int OnCaptureProgress(long long framesReceived);
    void OnExtend();
    void OnPortSelChange();
    void OnSetDateAndTime();
    void OnCancelButton();

    // The probes of the delete and clock scans and the delete itself.
    int DeleteAfterProbe(const QString& portName, int id, int dataType);
    int DeleteDeviceData(int id, int dataType);
    int SetDeviceClock(
        const QString& portName, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

    // The "Deleting Data ..." window while a delete waits for its acknowledgement.
    CDeletingData* m_pDeletingDlg = nullptr;

protected:
    bool OnInitDialog();
    bool event(QEvent* event) override;

private:
    void Start();
    void Done();
    void OnCancel();
    void OnDestroy();
    // Stop's and Cancel's reset of the download state.
    void ClearCaptureState();
    void EnableButton(int id, bool enable);
    QAbstractButton* Button(int id) const;
    // Height of the collapsed layout: the window ends at the bottom edge of the fold line.
    int CollapsedHeight() const;
    void SetWindowHeight(int height);

    bool m_bCreated = false;
};
