#include "app/document.h"

#include "app/frame_link.h"
#include "app/view.h"

#include <QEvent>
#include <QMdiArea>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

QPointer<QWidget> g_hViewWnd;

CTZ418Doc::CTZ418Doc(QObject* parent)
    : QObject(parent)
{
}

namespace {
void UpdateMainFrameTitle()
{
    if (CFrameLink* frame = GetFrameLink())
        frame->OnUpdateFrameTitle();
}
} // namespace

void CTZ418Doc::SetTitle(const QString& title)
{
    m_strTitle = title;
    UpdateMainFrameTitle();
}

bool CTZ418Doc::OnNewDocument()
{
    SetTitle(QString());
    return true;
}

std::vector<CView*> CTZ418Doc::GetViews() const
{
    std::vector<CView*> views;
    for (const QPointer<CView>& view : m_views) {
        if (view)
            views.push_back(view.data());
    }
    return views;
}

void CTZ418Doc::AddView(CView* view)
{
    view->SetDocument(this);
    m_views.emplace_back(view);
}

void CTZ418Doc::UpdateAllViews()
{
    for (CView* view : GetViews())
        view->update();
}

CChildFrame::CChildFrame(QWidget* parent)
    : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // No system menu, no minimise or maximise box: a title bar without buttons.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint);
    setSystemMenu(nullptr);
}

CView* CChildFrame::GetActiveView() const
{
    return qobject_cast<CView*>(widget());
}

void CChildFrame::ShowMaximised()
{
    if (!isMaximized())
        showMaximized();
}

void CChildFrame::showEvent(QShowEvent* event)
{
    QMdiSubWindow::showEvent(event);
    ShowMaximised();
}

void CChildFrame::changeEvent(QEvent* event)
{
    QMdiSubWindow::changeEvent(event);
    // Whatever restores or minimises the child (the MDI area's own shortcuts, a double click on the
    // title), it goes back to filling the client area.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMaximized())
        QTimer::singleShot(0, this, [this] { ShowMaximised(); });
}

CMultiDocTemplate::CMultiDocTemplate([[maybe_unused]] int resourceId, ViewFactory viewFactory)
    : m_viewFactory(std::move(viewFactory))
{
}

CTZ418Doc* CMultiDocTemplate::OpenDocumentFile(const QString* fileName)
{
    (void)fileName; // the document stores nothing, so nothing is read from a file
    if (!m_pMdiArea || !m_viewFactory)
        return nullptr;
    CView* view = m_viewFactory();
    if (!view)
        return nullptr;

    auto* frame = new CChildFrame;
    auto* document = new CTZ418Doc(frame);
    if (!document->OnNewDocument()) {
        delete view;
        delete frame;
        return nullptr;
    }
    frame->SetDocument(document);
    frame->setWidget(view);
    document->AddView(view);
    m_pMdiArea->addSubWindow(frame);
    m_frames.emplace_back(frame);
    frame->show();
    view->OnInitialUpdate();
    UpdateMainFrameTitle();
    return document;
}

void CMultiDocTemplate::CloseAllDocuments()
{
    // Taken out of the client at once, so a document opened next is the only one shown; deleted
    // later, since the command that closes them may come from inside one of their views.
    std::vector<QPointer<CChildFrame>> frames;
    frames.swap(m_frames);
    for (const QPointer<CChildFrame>& frame : frames) {
        if (!frame)
            continue;
        frame->hide();
        if (m_pMdiArea)
            m_pMdiArea->removeSubWindow(frame.data());
        frame->deleteLater();
    }
    UpdateMainFrameTitle();
}

std::vector<CTZ418Doc*> CMultiDocTemplate::GetDocuments() const
{
    std::vector<CTZ418Doc*> documents;
    for (const QPointer<CChildFrame>& frame : m_frames) {
        if (frame && frame->GetActiveDocument())
            documents.push_back(frame->GetActiveDocument());
    }
    return documents;
}
