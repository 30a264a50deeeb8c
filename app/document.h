// The document/view shell of the main frame: a document that carries no data, the always-maximised
// child frame of every view, and the document templates that create them over the QMdiArea.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class CView;

// The document of both templates. The current recording lives in the recording store, so the
// document reads and writes nothing.
class CTZ418Doc : public QObject {
    Q_OBJECT
public:
    explicit CTZ418Doc(QObject* parent = nullptr);

    // A new document gets an empty title.
    bool OnNewDocument();

    QString GetTitle() const { return m_strTitle; }
    // The main frame's title follows the title of the document it shows.
    void SetTitle(const QString& title);

    // The views of this document (one: the view of its child frame).
    std::vector<CView*> GetViews() const;
    void AddView(CView* view);
    // Draws every view of the document again.
    void UpdateAllViews();

private:
    QString m_strTitle;
    std::vector<QPointer<CView>> m_views;
};

// The frame of every view: always maximised inside the MDI client, without system menu,
// minimise or maximise box. Deleted when closed.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(QWidget* parent = nullptr);

    CView* GetActiveView() const;
    CTZ418Doc* GetActiveDocument() const { return m_pDocument; }
    void SetDocument(CTZ418Doc* document) { m_pDocument = document; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ShowMaximised();

    QPointer<CTZ418Doc> m_pDocument;
};

// Creates the view of a template's documents.
using ViewFactory = std::function<CView*()>;

// One document template: document CTZ418Doc, frame CChildFrame, the view its factory makes.
class CMultiDocTemplate {
public:
    // resourceId is the resource the template is registered on (IDR_MAINFRAME for both); the child
    // frames take their menu, toolbar and icon from the main frame, so the template keeps none.
    CMultiDocTemplate(int resourceId, ViewFactory viewFactory);

    // The MDI client the template's child frames are placed in.
    void SetMdiArea(QMdiArea* mdiArea) { m_pMdiArea = mdiArea; }

    // Without a file name: a new document, its child frame and its view; the view's
    // OnInitialUpdate runs once the view sits in its frame. A file name is read by nobody: the
    // document stores nothing. Returns nullptr when there is no MDI client or no view.
    CTZ418Doc* OpenDocumentFile(const QString* fileName = nullptr);

    // Closes every document of this template without asking.
    void CloseAllDocuments();
    std::vector<CTZ418Doc*> GetDocuments() const;

    // Replaces the view factory (tests that watch what a view sees while it is created).
    void SetViewFactory(ViewFactory viewFactory) { m_viewFactory = std::move(viewFactory); }

private:
    ViewFactory m_viewFactory;
    QPointer<QMdiArea> m_pMdiArea;
    std::vector<QPointer<CChildFrame>> m_frames;
};
