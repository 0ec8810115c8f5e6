#include "shell/TextTree.h"

#include "platform/core/RtlText.h"
#include "shell/Paths.h"

namespace pulvex {

QChar DataTreePathSeparator = u'\\';

namespace {
TDataTreeNode* NotFound = nullptr;
// Where the last failed lookup stopped, for the next write to the not-found node.
TDataTreeNode* LastNode = nullptr;
QString LastRestPath;

bool TryParseComma(const QString& s, double& v)
{
    if (s.contains(u'.'))
        return false;
    QString t = s;
    t.replace(u',', u'.');
    return TryDotTextToDouble(t, v);
}
} // namespace

TDataTreeNode* DataTreeNotFoundNode()
{
    return NotFound;
}

void InitTextTree()
{
    DataTreePathSeparator = u'\\';
    if (!NotFound)
        NotFound = new TDataTreeNode;
}

void FinalizeTextTree()
{
    delete NotFound;
    NotFound = nullptr;
    LastNode = nullptr;
    LastRestPath.clear();
}

TDataTreeNode::~TDataTreeNode()
{
    Clear();
    // A write to the not-found node must never reach a node that is gone.
    if (LastNode == this)
        LastNode = nullptr;
}

void TDataTreeNode::AddChild(TDataTreeNode* node)
{
    node->Parent = this;
    node->Level = Level + 1;
    node->Next = nullptr;
    node->Previous = nullptr;
    if (!Child) {
        Child = node;
        return;
    }
    TDataTreeNode* last = Child;
    while (last->Next)
        last = last->Next;
    last->Next = node;
    node->Previous = last;
}

void TDataTreeNode::Add(TDataTreeNode* node)
{
    if (!Parent) {
        AddChild(node);
        return;
    }
    Parent->AddChild(node);
}

void TDataTreeNode::Clear()
{
    Key.clear();
    FValue.clear();
    TDataTreeNode* c = Child;
    Child = nullptr;
    while (c) {
        TDataTreeNode* next = c->Next;
        delete c;
        c = next;
    }
}

TDataTreeNode* TDataTreeNode::ChildByKey(const QString& key) const
{
    TDataTreeNode* c = Child;
    while (c && c->Key != key)
        c = c->Next;
    return c;
}

TDataTreeNode* TDataTreeNode::FindNodePath(const QString& path)
{
    TDataTreeNode* node = this;
    qsizetype start = 0;
    while (start < path.size()) {
        qsizetype end = path.indexOf(DataTreePathSeparator, start);
        if (end < 0)
            end = path.size();
        const QString key = path.mid(start, end - start);
        TDataTreeNode* c = node->ChildByKey(key);
        if (!c) {
            LastNode = node;
            LastRestPath = path.mid(start);
            return NotFound;
        }
        node = c;
        start = end + 1;
    }
    return node;
}

TDataTreeNode* TDataTreeNode::ForceNodePath(TDataTreeNode* node, const QString& path)
{
    qsizetype start = 0;
    while (start < path.size()) {
        qsizetype end = path.indexOf(DataTreePathSeparator, start);
        if (end < 0)
            end = path.size();
        const QString key = path.mid(start, end - start);
        TDataTreeNode* c = node->ChildByKey(key);
        if (!c) {
            c = new TDataTreeNode(key, QString());
            node->AddChild(c);
        }
        node = c;
        start = end + 1;
    }
    return node;
}

bool TDataTreeNode::PathExists(const QString& path)
{
    TDataTreeNode* n = FindNodePath(path);
    return n && n != NotFound;
}

void TDataTreeNode::SetAsString(const QString& value)
{
    if (this != NotFound) {
        FValue = value;
        return;
    }
    if (!LastNode)
        return;
    TDataTreeNode* target = ForceNodePath(LastNode, LastRestPath);
    LastNode = nullptr;
    LastRestPath.clear();
    target->FValue = value;
}

int TDataTreeNode::AsInteger() const
{
    int v;
    if (!TryStrToInt(FValue, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(FValue));
    return v;
}

void TDataTreeNode::SetAsInteger(int value)
{
    SetAsString(QString::number(value));
}

double TDataTreeNode::AsFloat() const
{
    double v;
    if (!TryParseComma(FValue, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(FValue));
    return v;
}

void TDataTreeNode::SetAsFloat(double value)
{
    QString t = DoubleToDotText(value);
    t.replace(u'.', u',');
    SetAsString(t);
}

bool TDataTreeNode::AsBoolean() const
{
    return AsBooleanDef(false);
}

void TDataTreeNode::SetAsBoolean(bool value)
{
    SetAsString(value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TDataTreeNode::AsStringDef(const QString& def) const
{
    return FValue.isEmpty() ? def : FValue;
}

int TDataTreeNode::AsIntegerDef(int def) const
{
    return StrToIntDef(FValue, def);
}

double TDataTreeNode::AsFloatDef(double def) const
{
    double v;
    return TryParseComma(FValue, v) ? v : def;
}

bool TDataTreeNode::AsBooleanDef(bool def) const
{
    if (FValue == u"1" || SameText(FValue, QStringLiteral("y")) || SameText(FValue, QStringLiteral("true")))
        return true;
    if (FValue == u"0" || SameText(FValue, QStringLiteral("n")) || SameText(FValue, QStringLiteral("false")))
        return false;
    return def;
}

void TDataTreeNode::AppendText(QString& out) const
{
    out += QString(Level, u'\t');
    out += Key;
    out += u'=';
    out += FValue;
    out += QStringLiteral("\r\n");
    for (const TDataTreeNode* c = Child; c; c = c->Next)
        c->AppendText(out);
}

QString TDataTreeNode::Text() const
{
    QString out;
    AppendText(out);
    return out;
}

void TDataTreeNode::SetText(const QString& text)
{
    Clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Reads one line from i: its TAB count, key and value.
    const auto readLine = [&](int& tabs, QString& key, QString& value) {
        tabs = 0;
        while (i < n && text[i] == u'\t') {
            ++tabs;
            ++i;
        }
        const qsizetype keyStart = i;
        while (i < n && text[i] != u'=' && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        key = text.mid(keyStart, i - keyStart);
        value.clear();
        if (i < n && text[i] == u'=') {
            const qsizetype valueStart = ++i;
            while (i < n && text[i] != u'\r' && text[i] != u'\n')
                ++i;
            value = text.mid(valueStart, i - valueStart);
        }
        while (i < n && (text[i] == u'\r' || text[i] == u'\n'))
            ++i;
    };
    if (n == 0)
        return;
    int tabs;
    QString key, value;
    readLine(tabs, key, value);
    const int base = tabs - Level;
    Key = key;
    FValue = value;
    TDataTreeNode* previous = this;
    while (i < n) {
        readLine(tabs, key, value);
        const int level = tabs - base;
        auto* node = new TDataTreeNode(key, value);
        if (level <= 0) {
            delete node;
            throw PulvexError(QStringLiteral("Only one root node is supported..."));
        }
        if (level > previous->Level) {
            previous->AddChild(node);
        } else {
            TDataTreeNode* a = previous;
            while (a && a->Level > level)
                a = a->Parent;
            if (!a || a->Level != level || !a->Parent) {
                delete node;
                throw PulvexError(QStringLiteral("Only one root node is supported..."));
            }
            a->Add(node);
        }
        previous = node;
    }
}

} // namespace pulvex
