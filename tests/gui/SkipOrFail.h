#pragma once

#include <QString>
#include <QTest>

// A test that cannot run here (no sample data, a tool not installed) is skipped with the reason;
// under CI (CI=true) it fails with it instead, so a run that checked nothing cannot pass.
#define QSKIP_OR_FAIL(reason)                                                                                                    \
    do {                                                                                                                         \
        if (qEnvironmentVariable("CI") == "true") QFAIL(qPrintable(QString("CI cannot skip this: ") + (reason)));                \
        QSKIP(qPrintable(QString(reason)));                                                                                      \
    } while (0)
