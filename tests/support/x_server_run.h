// How a test program runs some of its own tests again as clients of a virtual X server, so that
// they see what really reaches the screen while the rest of the program runs offscreen.
#pragma once

#include "support/x_server.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

namespace test_support {

// Set in the environment of a test program that runs as a client of the test's X server.
inline constexpr char kUnderXServerVariable[] = "TANDREL_TEST_UNDER_X";

inline bool RunningUnderXServer()
{
    return qEnvironmentVariableIsSet(kUnderXServerVariable);
}

struct XServerRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs the tests of this program that filter selects once more, as clients of a new X server with a
// window manager, and waits for them (at most timeoutMs).
inline XServerRun RunTestsUnderXServer(const QString& filter, int timeoutMs)
{
    XServerRun run;
    XServer server;
    if (!server.Start()) {
        run.output = QStringLiteral("the X server did not start");
        return run;
    }
    QProcessEnvironment environment = server.Environment();
    environment.insert(QString::fromLatin1(kUnderXServerVariable), QStringLiteral("1"));
    QProcess tests;
    tests.setProcessEnvironment(environment);
    tests.setProcessChannelMode(QProcess::MergedChannels);
    tests.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--gtest_filter=") + filter });
    run.finished = tests.waitForStarted(10000) && tests.waitForFinished(timeoutMs);
    if (!run.finished) {
        tests.kill();
        tests.waitForFinished();
    }
    run.exitCode = tests.exitStatus() == QProcess::NormalExit ? tests.exitCode() : -1;
    run.output = QString::fromLocal8Bit(tests.readAll());
    return run;
}

} // namespace test_support
