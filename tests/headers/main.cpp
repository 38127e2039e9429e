/*
 * Runs the umbrella-header check under a live QCoreApplication and turns its returned reason, null
 * meaning success, into the exit code.
 */
#include <QCoreApplication>

#include <cstdio>

const char* UseEveryLayer();

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (const char* failure = UseEveryLayer()) {
        std::fprintf(stderr, "headers_public: FAIL: %s\n", failure);
        return 1;
    }
    std::printf("headers_public: every layer is usable through <Lumora/LumoraCaptureSettings.h>\n");
    return 0;
}
