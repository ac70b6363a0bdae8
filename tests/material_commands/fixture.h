// The material commands on the headless host with every plug-in of the start sequence
// registered in this process (without loading the module), so that tests can look at the
// nodes a command made and call its parts directly.
#pragma once

#include "tests/commands/fixture.h"

#include "plugin/host/document.h"
#include "plugin/host/material.h"
#include "plugin/host/object.h"
#include "plugin/host/tag.h"
#include "plugin/plugin_ids.h"
#include "plugin/registration.h"

class MaterialCommandsTest : public CommandsTest {
protected:
    void SetUp() override {
        CommandsTest::SetUp();
        ASSERT_TRUE(startPlugin());
        host.clearConsole();
    }

    void TearDown() override {
        host.releasePlugins();
        PluginState::releaseExportFlag();
        CommandsTest::TearDown();
    }

    HostDocument& doc() { return host.document(); }

    HostMaterial* addMaterial(const std::string& name) {
        std::unique_ptr<HostMaterial> m = host.createMaterial(5703);
        HostMaterial* last = nullptr;
        for (HostMaterial* x = doc().firstMaterial(); x != nullptr; x = x->next()) {
            last = x;
        }
        HostMaterial* inserted = doc().insertMaterial(std::move(m), last);
        inserted->setName(name);
        return inserted;
    }

    std::vector<HostObject*> children(HostObject* parent) const {
        std::vector<HostObject*> out;
        for (HostObject* o = parent ? parent->down() : nullptr; o != nullptr; o = o->next()) {
            out.push_back(o);
        }
        return out;
    }

    std::vector<HostObject*> topObjects() {
        std::vector<HostObject*> out;
        for (HostObject* o = doc().firstObject(); o != nullptr; o = o->next()) {
            out.push_back(o);
        }
        return out;
    }

    std::vector<std::string> materialNames() {
        std::vector<std::string> out;
        for (HostMaterial* m = doc().firstMaterial(); m != nullptr; m = m->next()) {
            out.push_back(m->name());
        }
        return out;
    }

    // The material a texture tag of `object` puts on it, or null.
    HostMaterial* taggedMaterial(HostObject* object) {
        HostTag* tag = object ? object->tag(5616) : nullptr;
        return tag && tag->toTextureTag() ? tag->toTextureTag()->material() : nullptr;
    }

    bool runCommand(int32_t id) { return host.runCommand(id); }
};
