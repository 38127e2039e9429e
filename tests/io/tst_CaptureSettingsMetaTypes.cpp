#include <QtTest>

class tst_CaptureSettingsMetaTypes : public QObject
{
    Q_OBJECT
};

QTEST_GUILESS_MAIN(tst_CaptureSettingsMetaTypes)
#include "tst_CaptureSettingsMetaTypes.moc"
