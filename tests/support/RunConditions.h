#pragma once

// When a test may skip: functions that run only in their own labelled runs, and what a fault test
// does when the machine lacks a tool or root.

#include <QByteArray>
#include <QTest>

// The long stress runs (many processes, many saves) run as their own tests labelled "stress",
// which set CORVANE_STRESS_RUN; the area's own test skips them, so a quick run may leave them out
// (ctest -LE stress). CI runs them.
#define CORVANE_STRESS_ONLY()                                                                                          \
    do {                                                                                                               \
        if (qEnvironmentVariableIsEmpty("CORVANE_STRESS_RUN"))                                                         \
            QSKIP("Stress run: run by the tests labelled “stress”");                                                   \
    } while (false)

// A fault test that needs a tool (strace, trash-list, dbus-daemon) or root to set up its fault:
// it skips on a developer's machine that lacks it, and fails where CORVANE_REQUIRE_TOOLS=1 says
// the machine must have everything (scripts/test and CI), so a missing tool can't hide a fault.
#define CORVANE_SKIP_WITHOUT(reason)                                                                                   \
    do {                                                                                                               \
        if (qgetenv("CORVANE_REQUIRE_TOOLS") == QByteArrayLiteral("1"))                                                \
            QFAIL(                                                                                                     \
                qPrintable(QStringLiteral("Required here (CORVANE_REQUIRE_TOOLS=1): ") + QString::fromUtf8(reason)));  \
        QSKIP(reason);                                                                                                 \
    } while (false)
