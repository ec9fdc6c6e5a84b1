// Test doubles for components that this device does not have (or whose
// stubs answer nothing): TFakeFactory registers an object of the test's own
// for the client "Local" under the interface's id; the registry's last
// registration wins, so it also replaces a factory of the device.
#pragma once

#include <atomic>
#include <string>

#include <unistd.h>

#include "infra/component/Component.h"
#include "infra/component/ComponentModule.h"
#include "infra/infra3/Version.h"
#include "tests/support/TestSupport.h"

namespace Zolva {
namespace DVRIPTest {

// Base of a fake whose life the test owns: references are counted, but
// dropping the last one does not delete it.
template <class I>
class TFake : public I {
public:
    void destroy() override {}
    Infra::CVersion getVersion() override { return Infra::CVersion("Fake", 1, 0, 0, "0", "Jan  1 2020"); }
};

template <class I>
class TFakeFactory : public I::IFactory {
public:
    explicit TFakeFactory(I* object) : m_object(object) { this->registerFactory(I::iid()); }
    ~TFakeFactory() override { this->unregisterFactory(I::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create() override { return m_object; }

private:
    I* m_object;
};

// Factories whose create takes an instance name.
template <class I>
class TFakeNamedFactory : public I::IFactory {
public:
    explicit TFakeNamedFactory(I* object) : m_object(object) { this->registerFactory(I::iid()); }
    ~TFakeNamedFactory() override { this->unregisterFactory(I::iid()); }
    const char* clsid() override { return "Local"; }
    Component::IUnknown* create(const char* name) override
    {
        lastName = name != nullptr ? name : "";
        return m_object;
    }
    std::string lastName;

private:
    I* m_object;
};

using Zolva::TestSupport::waitFor;

} // namespace DVRIPTest
} // namespace Zolva
