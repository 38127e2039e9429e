/*
 * Checks that NotNull shares ownership of the pointer it is given and passes calls on to the
 * object, and that it throws when built from null. Both null tests provoke the same failure: one
 * reads it as a std::logic_error with a message and call stack, the other as a boost::exception
 * with the place of the throw. AddStack is then tried by itself.
 */
#include "core/Pointers.h"
#include "platform/SettingsManager.h"

#include <QtTest>

#include <boost/exception/get_error_info.hpp>

using Tavrel::NotNull;
using Tavrel::App::ISettingsManager;
using Tavrel::App::MemorySettingsManager;

class tst_Pointers : public QObject
{
    Q_OBJECT

private slots:
    void notNull_holdsTheSharedPointer()
    {
        auto manager = std::make_shared<MemorySettingsManager>();
        NotNull<std::shared_ptr<ISettingsManager>> guarded(manager);

        QCOMPARE(guarded.get().get(), manager.get());
        // Two owners: the local pointer and the copy inside NotNull.
        QCOMPARE(manager.use_count(), 2L);
        guarded->SetInt("k", 3);
        QCOMPARE(manager->GetInt("k", 0), 3);
    }

    void notNull_fromNullThrowsLogicErrorWithStack()
    {
        try {
            NotNull<std::shared_ptr<ISettingsManager>> guarded{std::shared_ptr<ISettingsManager>()};
            QFAIL("no exception");
        } catch (const std::logic_error& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.startsWith(QLatin1String("NotNull can not initialized by null\n")),
                     qPrintable(message));
            // The call stack follows the line feed.
            QVERIFY(message.length() > int(strlen("NotNull can not initialized by null\n")));
        }
    }

    void notNull_exceptionCarriesFunctionFileAndLine()
    {
        try {
            NotNull<std::shared_ptr<MemorySettingsManager>> guarded{nullptr};
            QFAIL("no exception");
        } catch (const boost::exception& e) {
            const char* const* file = boost::get_error_info<boost::throw_file>(e);
            const int* line = boost::get_error_info<boost::throw_line>(e);
            const char* const* function = boost::get_error_info<boost::throw_function>(e);
            // get_error_info() gives null for a detail that is not attached, so this comes before
            // the dereferences.
            QVERIFY(file && line && function);
            QCOMPARE(QByteArray(*file), QByteArray("ext/core/src/Tavrel/Pointers"));
            QCOMPARE(*line, 61);
            const QByteArray fn(*function);
            // Compilers spell function signatures differently, so only parts of the name are
            // compared.
            QVERIFY2(fn.contains("ensure_invariant") && fn.contains("MemorySettingsManager"),
                     fn.constData());
            QVERIFY(dynamic_cast<const std::logic_error*>(&e) != nullptr);
        }
    }

    void addStack_keepsTheExceptionType()
    {
        const std::invalid_argument original("bad key");
        // Would not compile if AddStack returned a base such as std::logic_error.
        const std::invalid_argument withStack = Tavrel::AddStack(original);
        QVERIFY(QByteArray(withStack.what()).startsWith("bad key\n"));
    }
};

QTEST_APPLESS_MAIN(tst_Pointers)
#include "tst_Pointers.moc"
