#pragma once
// A namespace of the test's own for the mailbox objects, removed with everything in it.
#include "platform/ipc/SharedMemory.h"

#include <QByteArray>

#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

class MailboxNamespace {
public:
    explicit MailboxNamespace(const char* tag)
        : space(std::string("pulvextest-") + tag + "-" + std::to_string(::getpid()))
    {
        ::setenv("BFB_NAMESPACE", space.c_str(), 1);
    }
    ~MailboxNamespace()
    {
        for (const char* name : {"BFB.DataFromGame", "BFB.DataToGame", "BFB.Test"}) {
            for (const char* kind : {"mem", "mut"})
                ::shm_unlink(ipc::SharedObjectName(std::string(kind) + name).c_str());
        }
        ::unsetenv("BFB_NAMESPACE");
    }
    std::string space;
};
