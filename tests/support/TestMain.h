#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Each test program runs every test class registered in it. A program may
// also serve as a child process of its own tests: "--child NAME args...".
namespace kovra::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
using ChildMain = std::function<int(const QStringList &args)>;

bool registerTest(const char *name, TestFactory factory);
bool registerChild(const char *name, ChildMain main);
// The path of the running test program, to start it as a child.
QString selfPath();

} // namespace kovra::test

#define KOVRA_TEST(Class)                                                                              \
    static const bool kovra_registered_##Class =                                                      \
        ::kovra::test::registerTest(#Class, [] { return std::unique_ptr<QObject>(new Class); });

#define KOVRA_CHILD(name, fn) static const bool kovra_child_##name = ::kovra::test::registerChild(#name, fn);
