#pragma once
// A small tree of named text values with a tab-indented text form and access by
// key paths ("a\b\c"). Kept for completeness: no window of the program uses it.
#include "shell/Errors.h"

#include <QString>

namespace pulvex {

// A text that is not the number it was read as.
class EConvertError : public PulvexError {
public:
    using PulvexError::PulvexError;
};

class TDataTreeNode {
public:
    TDataTreeNode() = default;
    TDataTreeNode(const QString& key, const QString& value) : FValue(value), Key(key) {}
    ~TDataTreeNode();
    TDataTreeNode(const TDataTreeNode&) = delete;
    TDataTreeNode& operator=(const TDataTreeNode&) = delete;

    // On a root the same as AddChild; otherwise appends after the last sibling.
    void Add(TDataTreeNode* node);
    void AddChild(TDataTreeNode* node);
    // Empties key and value and frees every child.
    void Clear();

    // The node at `path` below this one, or the not-found node.
    TDataTreeNode* FindNodePath(const QString& path);
    // The node at `path` below `node`, creating the missing ones.
    static TDataTreeNode* ForceNodePath(TDataTreeNode* node, const QString& path);
    bool PathExists(const QString& path);

    QString AsString() const { return FValue; }
    // On the not-found node the path of the last failed lookup is created first.
    void SetAsString(const QString& value);
    int AsInteger() const; // throws EConvertError
    void SetAsInteger(int value);
    double AsFloat() const; // "," as decimal separator; throws EConvertError
    void SetAsFloat(double value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QString AsStringDef(const QString& def) const;
    int AsIntegerDef(int def) const;
    double AsFloatDef(double def) const;
    bool AsBooleanDef(bool def) const;

    QString Text() const;
    // Throws PulvexError on a second root; the nodes read so far stay.
    void SetText(const QString& text);

    QString FValue;
    int Level = 0;
    TDataTreeNode* Previous = nullptr;
    TDataTreeNode* Next = nullptr;
    TDataTreeNode* Parent = nullptr;
    TDataTreeNode* Child = nullptr;
    QString Key;

private:
    void AppendText(QString& out) const;
    TDataTreeNode* ChildByKey(const QString& key) const;
};

extern QChar DataTreePathSeparator;
// Stands for every path that does not exist; valid between InitTextTree and FinalizeTextTree.
TDataTreeNode* DataTreeNotFoundNode();
void InitTextTree();
void FinalizeTextTree();

} // namespace pulvex
