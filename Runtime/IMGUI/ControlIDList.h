#pragma once
// ControlIDList: the control IDs one behaviour (or one GUI window) asked for during its OnGUI
// passes, with the bookkeeping that lets Tab and Shift+Tab move the keyboard control. Controls keep
// nothing between frames: they ask for an ID in every pass, in the same order with the same hint,
// and find the entry of the previous pass again.
//
//   list.Reset();                       // at every OnGUI start
//   int id = list.GetNext(hint, focusable);
//
// Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Rect.h"

class ControlIDList
{
public:
    enum TabState
    {
        kTabSearching = 1,
        kTabSeenKeyboardControl = 2,
        kTabNextRecorded = 3,
    };

    struct Entry
    {
        int hint;
        int id;
        bool focusable;
        // (-1, -1, -1, -1) until a control of a focusable kind records its rect.
        Rectf rect;
    };

    ControlIDList();

    // The start of a pass: tab state searching, the four tab IDs -1, no keyboard control seen, the
    // lookup back at the first entry. The entries stay.
    void Reset();

    // The ID of the next control of the hint: the first entry of that hint at or after the lookup
    // position (which moves past it); otherwise a new ID from the shared counter, appended, and the
    // lookup position moves to the end so every later control of the pass gets a new ID too.
    int GetNext(int hint, bool focusable, int& sharedNextID);
    // The entry GetNext returned last; null before the first.
    Entry* GetLastReturned();

    int tabState;
    int firstID;
    int lastID;
    int beforeID;
    int afterID;
    bool hasKeyboardControl;
    dynamic_array<Entry> entries;
    int lookupPosition;

private:
    int m_LastReturned;
};

// The keyboard control that Tab (forward) or Shift+Tab moves to across the row of lists, 0 when no
// focusable control qualifies.
int ChooseNextKeyboardControl(ControlIDList* const* lists, int count, bool forward);
