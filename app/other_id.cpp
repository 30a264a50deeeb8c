#include "app/other_id.h"

#include "app/dialog_template.h"
#include "app/document.h"
#include "app/main_frame.h"
#include "app/message_box.h"
#include "app/patient_store.h"
#include "app/records.h"
#include "app/resource_library.h"
#include "app/tandrel_app.h"
#include "capture/capture_dialog.h"

#include <QListWidget>

COtherIDSelect::COtherIDSelect(QWidget* parent)
    : QDialog(parent)
{
    m_bCreated = BuildDialogFromTemplate(this, IDD_OPEN_OTHER_ID);
    m_listIds = GetDlgItemAs<QListWidget>(this, IDC_ID_LIST);
    if (!m_bCreated || !m_listIds) {
        m_bCreated = false;
        return;
    }
    m_listIds->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_listIds, &QListWidget::itemDoubleClicked, this, &COtherIDSelect::OnDblClkList);
    ConnectStandardButtons(this);
}

COtherIDSelect::~COtherIDSelect() = default;

int COtherIDSelect::DoModal()
{
    if (!m_bCreated)
        return -1;
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool COtherIDSelect::OnInitDialog()
{
    for (int id = 1; id <= kIdCount; ++id) {
        const int count = g_nIdSampleCount[static_cast<std::size_t>(id - 1)];
        if (count > 0)
            m_listIds->addItem(IdListLine(id, count));
    }
    return true;
}

void COtherIDSelect::accept()
{
    OnOK();
}

void COtherIDSelect::OnOK()
{
    const QList<QListWidgetItem*> selected = m_listIds->selectedItems();
    if (selected.isEmpty()) {
        TandrelMessageBox(LoadStringRes(IDS_SELECT_PATIENT_ID));
        return;
    }
    const int id = IdOfListLine(selected.first()->text());
    if (id < 1 || id > kIdCount)
        return;

    CopyIdIntoCurrentRecording(id);
    // Whatever run stored the ID's record, it is the one shown and saved again. Only a record
    // stored in this run must be there, so only its loss is reported; otherwise a missing record
    // is an empty one with the ID.
    CMainFrame* frame = AfxGetMainWnd();
    if (frame && g_IdState[static_cast<std::size_t>(id - 1)].infoStored)
        frame->LoadPatientInfo(static_cast<std::uint8_t>(id - 1));
    else
        TakeStoredPatientRecord(id - 1);
    g_nTableRowIndex = 0;
    g_nCurPage = 0;
    OpenChosenRecording();
    QDialog::accept();
}

void COtherIDSelect::OpenChosenRecording()
{
    theApp.CloseAllDocuments();
    CMainFrame* frame = AfxGetMainWnd();
    const bool table = frame && frame->m_nDisplayMode == 2;
    if (CMultiDocTemplate* docTemplate = table ? theApp.GetLastDocTemplate() : theApp.GetFirstDocTemplate())
        docTemplate->OpenDocumentFile(nullptr);
    if (frame) {
        if (!table)
            frame->m_nDisplayMode = 1;
        frame->UpdateCommandStates();
    }
}

void CMainFrame::OnOpenOtherId()
{
    COtherIDSelect dialog;
    dialog.DoModal();
}
