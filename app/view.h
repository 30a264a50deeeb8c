// The base of the views shown in the child frames: a widget that draws the current recording.
#pragma once

#include <QPointer>
#include <QWidget>

class CTZ418Doc;

// The window of the view created last: dialogs that change what it shows redraw it.
extern QPointer<QWidget> g_hViewWnd;

class CView : public QWidget {
    Q_OBJECT
public:
    explicit CView(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

    // Called once after the view is placed in its child frame and attached to its document.
    virtual void OnInitialUpdate() { }

    // Commands the main frame routes to the active view (page up and down, roll step, print,
    // print preview). A view without a handler for a command returns false from HasCommand, and
    // the frame greys the command.
    virtual bool HasCommand(int commandId) const
    {
        (void)commandId;
        return false;
    }
    virtual void OnCommand(int commandId) { (void)commandId; }

    CTZ418Doc* GetDocument() const { return m_pDocument; }
    void SetDocument(CTZ418Doc* document) { m_pDocument = document; }

private:
    CTZ418Doc* m_pDocument = nullptr;
};
