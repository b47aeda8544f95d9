// A data race of ours reached only through Qt: a task of Qt's thread pool and a Qt timer's
// slot both write `count` with no lock. ThreadSanitizer must report it with the threaded
// tests' suppressions (tests/tsan.supp) in force.
#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

int count = 0;
void Bump() { ++count; }

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QThreadPool::globalInstance()->start(Bump);
  QTimer::singleShot(0, &app, [&app] {
    Bump();
    QThreadPool::globalInstance()->waitForDone();
    app.quit();
  });
  return app.exec();
}
