#include <QApplication>
#include <QLabel>

// Placeholder: the station's window.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel label("Mivora Dazuv");
    label.show();
    return app.exec();
}
