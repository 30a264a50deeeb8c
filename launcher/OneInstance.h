// Keeps one running copy of a program per program file name. The first copy takes a lock named
// after its file name in one atomic step and keeps it for its life (the kernel drops it when
// the process ends, however it ends); a later copy ends and, when destroyed, asks the first one
// over a local socket to come forward if its caption or its application title is the title this
// copy started with.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QLocalServer;
class QLocalSocket;

class EOneInstance : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TOneInstance : public QObject {
    Q_OBJECT
public:
    // Raises EOneInstance when owner already holds one.
    explicit TOneInstance(QObject* owner);
    ~TOneInstance() override;

    bool Terminate = true;
    bool InformUser = false;
    bool RaisePriorInstance = false;
    std::function<void(TOneInstance* sender)> ApplicationExists;

    // How the program is told to end (by default a queued quit of the application).
    std::function<void()> TerminateApplication;
    // The program file name the lock is named after (by default the running program's).
    QString ProgramFileName;

    // The instance check, run once the owner has been set up.
    void Loaded();

    bool OwnsMutex() const { return ownsMutex_; }

private:
    bool PriorInstanceExists();
    void CreateInstanceMutex();
    void CloseInstanceMutex();
    void ActivatePriorInstance();
    void RaiseInstanceError(const QString& text);
    void ReportInstanceException(const QString& context, const QString& error);

    QString InstancePath(const QString& suffix) const;
    void ReadRaiseRequest(QLocalSocket* socket);
    void RaiseOwnerWindow();

    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    bool ownsMutex_ = false;
    QString priorTitle_;
};
