#include "app/progress.h"

#include "app/dialog_template.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <algorithm>

namespace {
constexpr int kExposureWaitMs = 1000;
constexpr unsigned long kExposurePollMs = 5;
} // namespace

void PaintWindowsWhileBusy()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

CProgressCtrl::CProgressCtrl(QWidget* parent)
    : QProgressBar(parent)
{
    setTextVisible(false);
    SetRange32(m_nLower, m_nUpper);
}

void CProgressCtrl::SetRange32(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
    const int low = std::min(lower, upper);
    const int high = std::max(lower, upper);
    // An empty range would make the bar a busy indicator; the system's bar stays empty.
    if (low == high)
        setRange(0, 1);
    else
        setRange(low, high);
    Move(Clamp(m_nPos));
}

void CProgressCtrl::GetRange(int& lower, int& upper) const
{
    lower = m_nLower;
    upper = m_nUpper;
}

int CProgressCtrl::SetPos(int pos)
{
    return Move(Clamp(pos));
}

int CProgressCtrl::OffsetPos(int delta)
{
    return Move(Clamp(static_cast<long long>(m_nPos) + delta));
}

int CProgressCtrl::SetStep(int step)
{
    const int previous = m_nStepSize;
    m_nStepSize = step;
    return previous;
}

int CProgressCtrl::StepIt()
{
    const long long next = static_cast<long long>(m_nPos) + m_nStepSize;
    const int low = std::min(m_nLower, m_nUpper);
    const int high = std::max(m_nLower, m_nUpper);
    if (next > high)
        return Move(low);
    if (next < low)
        return Move(high);
    return Move(static_cast<int>(next));
}

int CProgressCtrl::Clamp(long long pos) const
{
    const long long low = std::min(m_nLower, m_nUpper);
    const long long high = std::max(m_nLower, m_nUpper);
    return static_cast<int>(std::clamp(pos, low, high));
}

int CProgressCtrl::Move(int pos)
{
    const int previous = m_nPos;
    m_nPos = pos;
    setValue(m_nLower == m_nUpper ? 0 : pos);
    return previous;
}

CProgress::CProgress(QWidget* parent)
    : QDialog(parent)
    , m_progress(new CProgressCtrl(this))
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(false);
    m_bCreated = BuildDialogFromTemplate(this, IDD_PROGRESS, [this](const DialogControl& control, QWidget*) {
        return control.id == IDC_PROGRESS ? static_cast<QWidget*>(m_progress) : nullptr;
    });
    OnInitDialog();
}

CProgress::~CProgress() = default;

bool CProgress::OnInitDialog()
{
    // The template's OK and Cancel belong to the resource only.
    for (const int id : { IDOK, IDCANCEL }) {
        if (QWidget* button = GetDlgItem(this, id))
            button->hide();
    }
    return true;
}

void CProgress::ShowDrawn()
{
    show();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        PaintWindowsWhileBusy();
        const QWindow* window = windowHandle();
        if (!window || window->isExposed() || waited.elapsed() >= kExposureWaitMs)
            break;
        QThread::msleep(kExposurePollMs);
    }
    repaint();
}

void CProgress::CenterWindow()
{
    const QRect area = parentWidget() ? parentWidget()->window()->frameGeometry()
                                      : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
}
