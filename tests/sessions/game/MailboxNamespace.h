#pragma once
// A namespace of the test's own for the mailbox objects, removed with everything in it;
// the one before it comes back.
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
        if (const char* old = std::getenv("BFB_NAMESPACE"))
            previous = old;
        ::setenv("BFB_NAMESPACE", space.c_str(), 1);
    }
    ~MailboxNamespace()
    {
        for (const char* name : {"BFB.DataFromGame", "BFB.DataToGame", "BFB.Test"}) {
            for (const char* kind : {"mem", "mut"})
                ::shm_unlink(ipc::SharedObjectName(std::string(kind) + name).c_str());
        }
        // The program's own namespace again, not the user's shared one.
        if (previous.empty())
            ::unsetenv("BFB_NAMESPACE");
        else
            ::setenv("BFB_NAMESPACE", previous.c_str(), 1);
    }
    std::string space;
    std::string previous;
};
