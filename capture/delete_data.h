// Delete Data: the dialog that chooses which recording ID and which kind of data the recorder
// erases (template 211), the "Deleting Data ..." window shown while the recorder is asked to
// acknowledge (template 218), and the one-command exchanges with the recorder that Delete Data
// and Set Date And Time share. The flows themselves are members of the capture dialog.
#pragma once

#include "capture/ccom.h"
#include "capture/protocol.h"

#include <QDialog>
#include <QString>
#include <vector>

class QComboBox;

inline constexpr int IDD_DELETE_DATA = 211;
inline constexpr int IDD_DELETING_DATA = 218;
inline constexpr int IDC_DELETE_ID = 1044;
inline constexpr int IDC_DELETE_TYPE = 1045;

inline constexpr int IDS_DEVICE_DATA_CLEARED = 220; // "Device data cleared !"
inline constexpr int IDS_DELETE_DATA_ERROR = 221; // "Delete Data Error !"

// --- The link exchanges of Delete Data and Set Date And Time -----------------------------------

// One command as one 6-byte write on the link in use (g_bSerialLink). On the Bluetooth link the
// library is asked first whether a recorder is linked. A failure shows its message ("No
// Connected, please connect device!" or "write com command failed!") and returns false.
bool SendRecorderCommand(CCOM& com, const protocol::Command& command);
// One read on the link in use: everything queued at the serial port, or one library read of at
// most 38 bytes.
std::vector<std::uint8_t> ReadRecorderOnce(CCOM& com);

// --- Dialogs ------------------------------------------------------------------------------------

class CDelDataDlg : public QDialog {
    Q_OBJECT
public:
    explicit CDelDataDlg(QWidget* parent = nullptr);
    ~CDelDataDlg() override;

    // Initialises and runs the dialog: IDOK or IDCANCEL, -1 when the template is missing.
    int DoModal();

    QComboBox* m_comboType = nullptr; // 0 "All", 1 "SpO2&Pr"
    QComboBox* m_comboId = nullptr; // "All", then the IDs that have samples in the device store
    QString m_strId; // "All" or the chosen ID in decimal
    int m_nType = 0; // the chosen data type

    void OnSelChangeId(int index);
    void OnSelChangeType(int index);

    // OK deletes exactly the pair the two fields show. A field showing typed text that is not
    // its chosen item shows that item again instead, and the dialog stays open.
    void accept() override;

protected:
    bool OnInitDialog();
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Text typed in full as an item's text chooses that item, as if it were picked in the list.
    void ChooseTypedItem(QComboBox* combo);
    // Shows the chosen item's text again in place of typed text; true when the text was typed.
    static bool ShowChosenItem(QComboBox* combo);
    void KeepFieldToItems(QComboBox* combo);

    bool m_bCreated = false;
};

class CDeletingData : public QDialog {
    Q_OBJECT
public:
    explicit CDeletingData(QWidget* parent = nullptr);
    ~CDeletingData() override;

    // Builds the window from its template; false when the template is missing.
    bool Create();

    // Reads the acknowledgement of the delete command: up to 11 reads a second apart, until 38
    // bytes came. 1 when the reply is the delete acknowledgement, else 0.
    int WaitDeleteAck(CCOM& com);
};
