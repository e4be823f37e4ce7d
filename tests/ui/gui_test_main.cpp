// Window tests run in one QApplication. Without a display (no DISPLAY and no platform chosen)
// they fall back to the offscreen platform; tests of the 3D view need Xvfb (scripts/test.sh).
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <cstdlib>
#include <cstring>

namespace {

// The OpenGL driver is loaded with the first context and unloaded with the last; memory it
// keeps would then read as leaked from an unknown module. Pinned, it stays to the end.
void PinOpenGlDriver()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create())
        return;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    PinOpenGlDriver();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
