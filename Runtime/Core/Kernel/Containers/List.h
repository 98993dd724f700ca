#pragma once
// Intrusive doubly linked list. The object owns its ListNode (one per list it can be in), so
// linking and unlinking never allocate. A list is a circular chain through its root node; a node
// in no list has null links.
//   struct Behaviour { ListNode<Behaviour> m_UpdateNode{this}; };
//   List<Behaviour> updateList;  updateList.PushBack(behaviour->m_UpdateNode);
//   for (Behaviour& b : updateList) ...

#include <cstddef>

template<typename T>
class List;

template<typename T>
class ListNode
{
public:
    explicit ListNode(T* data = nullptr) noexcept : m_Prev(nullptr), m_Next(nullptr), m_Data(data) {}
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const noexcept { return m_Prev != nullptr; }

    void RemoveFromList() noexcept
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    T* GetData() const noexcept { return m_Data; }
    void SetData(T* data) noexcept { m_Data = data; }
    ListNode* GetPrev() const noexcept { return m_Prev; }
    ListNode* GetNext() const noexcept { return m_Next; }

private:
    friend class List<T>;
    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Data;
};

template<typename T>
class List
{
public:
    typedef ListNode<T> Node;

    class iterator
    {
    public:
        explicit iterator(Node* node) noexcept : m_Node(node) {}
        T& operator*() const noexcept { return *m_Node->GetData(); }
        T* operator->() const noexcept { return m_Node->GetData(); }
        Node* GetNode() const noexcept { return m_Node; }
        iterator& operator++() noexcept
        {
            m_Node = m_Node->GetNext();
            return *this;
        }
        bool operator==(const iterator& other) const noexcept { return m_Node == other.m_Node; }
        bool operator!=(const iterator& other) const noexcept { return m_Node != other.m_Node; }

    private:
        Node* m_Node;
    };

    List() noexcept { m_Root.m_Prev = m_Root.m_Next = &m_Root; }
    ~List() { Clear(); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Links node as the last element of the list rooted at root, first unlinking it from
    // whatever list holds it. Linking the root into itself does nothing.
    static void PushBack(Node& root, Node& node) noexcept
    {
        if (&node == &root)
            return;
        node.RemoveFromList();
        node.m_Prev = root.m_Prev;
        node.m_Next = &root;
        root.m_Prev->m_Next = &node;
        root.m_Prev = &node;
    }

    void PushBack(Node& node) noexcept { PushBack(m_Root, node); }
    // Links node as the first element (before the current first one).
    void PushFront(Node& node) noexcept { PushBack(*m_Root.m_Next, node); }

    bool IsEmpty() const noexcept { return m_Root.m_Next == &m_Root; }

    size_t CountSlow() const noexcept
    {
        size_t count = 0;
        for (const Node* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }

    // Unlinks every node; the elements themselves are untouched.
    void Clear() noexcept
    {
        while (!IsEmpty())
            m_Root.m_Next->RemoveFromList();
    }

    Node& GetRoot() noexcept { return m_Root; }

    // To unlink elements while iterating, take the next node before unlinking the current one.
    iterator begin() noexcept { return iterator(m_Root.m_Next); }
    iterator end() noexcept { return iterator(&m_Root); }

private:
    Node m_Root;
};
