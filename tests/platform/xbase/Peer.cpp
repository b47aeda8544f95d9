/*
 * Runs one of the peer programs from the folder built in as STOVREL_XBASE_PEER_DIR, with the
 * table's folder as its working directory. It collects the program's merged output, its exit code
 * when it exits normally, and the hb_out.log it leaves behind.
 */
#include "tests/platform/xbase/Peer.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace xbpeer {

std::string Dir() {
  const QDir dir(QStringLiteral(STOVREL_XBASE_PEER_DIR));
  return dir.exists() ? dir.absolutePath().toStdString() : std::string();
}

Outcome Run(const std::string& folder, const std::string& program, const std::vector<std::string>& args,
            int timeoutMs) {
  QStringList arguments;
  for (const std::string& a : args) arguments << QString::fromStdString(a);
  QProcess p;
  p.setWorkingDirectory(QString::fromStdString(folder));
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QString::fromStdString(Dir() + "/" + program), arguments);
  Outcome o;
  if (!p.waitForStarted(timeoutMs)) {
    o.output = "cannot start " + program + ": " + p.errorString().toStdString();
    return o;
  }
  const bool ended = p.waitForFinished(timeoutMs);
  // It is killed once it outruns the timeout, then waited for without a bound, so readAll gets
  // everything it wrote before the kill.
  if (!ended) {
    p.kill();
    p.waitForFinished(-1);
  }
  o.output = p.readAll().toStdString();
  if (!ended) {
    o.output += "[no end within " + std::to_string(timeoutMs) + " ms]";
  } else if (p.exitStatus() == QProcess::NormalExit) {
    o.exit = p.exitCode();
  }
  QFile log(QString::fromStdString(folder) + QStringLiteral("/hb_out.log"));
  if (log.open(QIODevice::ReadOnly)) {
    o.output += "[hb_out.log] " + log.readAll().toStdString();
    log.remove();
  }
  return o;
}

}  // namespace xbpeer
