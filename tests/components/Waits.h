#pragma once
// Waiting in the window tests, for states and never for a fixed time.
//
// Qt Test's QTRY_* macros report a failure to Qt Test's own log, which GoogleTest never reads: a failed one
// returns from the test silently, and the test passes. EXPECT_EVENTUALLY and its kin wait the same way (the
// event loop runs meanwhile) up to a bound only a stuck program reaches, then check with GoogleTest.
//
// A check that something did NOT happen first runs what could have made it happen: RunQueuedWork() for
// work the program queued (posted events, zero timers), RunTimersDueWithin() for its timers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QTest>
#include <QTimer>

namespace tabulix::test {

// A loaded machine may take seconds for what takes milliseconds here.
inline constexpr int kEventualBound = 30000;

#define EXPECT_EVENTUALLY(condition)                                                                    \
    EXPECT_TRUE(                                                                                        \
        QTest::qWaitFor([&] { return static_cast<bool>(condition); }, ::tabulix::test::kEventualBound)) \
        << #condition
#define ASSERT_EVENTUALLY(condition)                                                                    \
    ASSERT_TRUE(                                                                                        \
        QTest::qWaitFor([&] { return static_cast<bool>(condition); }, ::tabulix::test::kEventualBound)) \
        << #condition
#define EXPECT_EVENTUALLY_EQ(actual, expected)                                                          \
    do {                                                                                                \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ::tabulix::test::kEventualBound); \
        EXPECT_EQ(actual, expected);                                                                    \
    } while (false)
#define ASSERT_EVENTUALLY_EQ(actual, expected)                                                          \
    do {                                                                                                \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, ::tabulix::test::kEventualBound); \
        ASSERT_EQ(actual, expected);                                                                    \
    } while (false)

// Runs the event loop until everything queued before the call has run: a posted call and a zero timer
// queued now come after it (posted events run in order, as do timers that are due).
inline void RunQueuedWork() {
    QObject marks;  // the marks go with it should the wait fail
    bool posted = false, timed = false;
    QMetaObject::invokeMethod(
        &marks, [&] { posted = true; }, Qt::QueuedConnection);
    QTimer::singleShot(0, &marks, [&] { timed = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return posted && timed; }, kEventualBound)) << "queued work never ran";
}

// Runs the event loop until a timer set now for `ms` has fired. A thread's timers fire in the order they
// fall due, so every timer due before it has fired as well, however late the machine lets them run. Give
// it a margin over what it is to outlast: Qt's coarse timers may fire up to 5% late.
inline void RunTimersDueWithin(int ms) {
    QObject marks;
    bool fired = false;
    QTimer::singleShot(ms, Qt::PreciseTimer, &marks, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, ms + kEventualBound)) << "the timer never fired";
}

}  // namespace tabulix::test
