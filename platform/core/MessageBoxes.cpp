#include "platform/core/MessageBoxes.h"

#include <cstdio>

namespace pulvex {
namespace {

class FallbackBoxes : public IMessageBoxes {
public:
    MsgButton Show(const MessageRequest& r) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(r.caption), qPrintable(r.text));
        return DefaultAnswer(r);
    }
};

FallbackBoxes g_fallback;
IMessageBoxes* g_current = nullptr;
QString g_title;

} // namespace

QString ApplicationTitle()
{
    return g_title;
}

void SetApplicationTitle(const QString& title)
{
    g_title = title;
}

MsgButton DefaultAnswer(const MessageRequest& r)
{
    if (r.defaultButton != mbNone)
        return r.defaultButton;
    for (int b = 1; b <= mbClose; b <<= 1)
        if (r.buttons & b)
            return MsgButton(b);
    return mbOK;
}

IMessageBoxes& MessageBoxes()
{
    return g_current ? *g_current : g_fallback;
}

void SetMessageBoxes(IMessageBoxes* boxes)
{
    g_current = boxes;
}

MsgButton ShowMessage(MsgKind kind, const QString& caption, const QString& text, MsgButtons buttons,
                      QObject* owner)
{
    MessageRequest r;
    r.kind = kind;
    r.caption = caption;
    r.text = text;
    r.buttons = buttons;
    r.owner = owner;
    return MessageBoxes().Show(r);
}

MsgButton RecordingMessageBoxes::Show(const MessageRequest& request)
{
    requests.append(request);
    if (!m_answers.empty()) {
        const MsgButton a = m_answers.front();
        m_answers.pop_front();
        return a;
    }
    return DefaultAnswer(request);
}

ScopedMessageBoxes::ScopedMessageBoxes(IMessageBoxes* boxes) : m_previous(g_current)
{
    g_current = boxes;
}

ScopedMessageBoxes::~ScopedMessageBoxes()
{
    g_current = m_previous;
}

} // namespace pulvex
