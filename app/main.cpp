// The program's entry point. The start routine of the application lives in
// the core layer; until it exists this runs an empty event loop.
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return app.exec();
}
