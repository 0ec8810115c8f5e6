#pragma once
// A window made at start-up, hidden, that many runs never show: the object exists from
// the start (others hold it by its global), its child widgets are built the first time
// they are needed. Showing or executing it builds them, and so does every entry point of
// the window that reaches them; code that reaches a widget member directly calls
// EnsureBuilt() first.
#include <QWidget>

namespace pulvex {

// What every such window answers, whatever its widget class.
class IBuiltOnFirstNeed {
public:
    virtual ~IBuiltOnFirstNeed() = default;
    virtual void EnsureBuilt() = 0;
    virtual bool IsBuilt() const = 0;
};

template <typename TWidget> class TBuiltOnFirstNeed : public TWidget, public IBuiltOnFirstNeed {
public:
    using TWidget::TWidget;

    void EnsureBuilt() final
    {
        if (m_built)
            return;
        // Set first: what the building calls may ask again.
        m_built = true;
        Build();
    }
    bool IsBuilt() const final { return m_built; }

    // show(), exec() and open() all pass here before anything is laid out.
    void setVisible(bool visible) override
    {
        if (visible)
            EnsureBuilt();
        TWidget::setVisible(visible);
    }

protected:
    // The child widgets, their texts and connections; runs once.
    virtual void Build() = 0;

private:
    bool m_built = false;
};

} // namespace pulvex
