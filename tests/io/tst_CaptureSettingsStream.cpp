#include <QtTest>

class tst_CaptureSettingsStream : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_CaptureSettingsStream)
#include "tst_CaptureSettingsStream.moc"
