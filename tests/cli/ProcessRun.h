// Runs a program to its end and keeps what it said: the end-to-end tests' one way to start qelt.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

namespace qelt::testing {

// code is -1 when the program did not start, did not end in time, or was ended by a signal.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// `process` carries the environment and folder the caller set; `input` goes to standard input.
inline Outcome RunProcess(QProcess& process, const QString& program, const QStringList& args,
                          const std::string& input = {}, int timeoutMs = 60000) {
    process.start(program, args);
    Outcome outcome;
    if (!process.waitForStarted(10000)) return outcome;
    process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) return outcome;
    outcome.code = process.exitCode();
    outcome.out = process.readAllStandardOutput().toStdString();
    outcome.err = process.readAllStandardError().toStdString();
    return outcome;
}

}  // namespace qelt::testing
