#pragma once
// Counts the GL calls made through a wrapper's entry-point table, and the GL objects they create
// and delete, by putting a counting entry in front of every filled slot while it lives.
//
//   GLCallCounter calls(gl.gl);
//   gl.SetCullMode(2);
//   EXPECT_EQ(0, calls.Total());
//   EXPECT_EQ(std::vector<std::string>{"glCullFace"}, calls.Names());
//
// One counter at a time per process.

#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

class GLCallCounter
{
public:
    explicit GLCallCounter(GLEntryPointsGLES& table);
    ~GLCallCounter();
    GLCallCounter(const GLCallCounter&) = delete;
    GLCallCounter& operator=(const GLCallCounter&) = delete;

    int Total() const { return int(m_Calls.size()); }
    int Count(int slot) const;
    // The names of the calls made, in order.
    std::vector<std::string> Names() const;
    // Forgets the calls (not the objects).
    void Reset() { m_Calls.clear(); }

    // Kinds of the GL objects followed.
    enum ObjectKind
    {
        kTexture,
        kFramebuffer,
        kRenderbuffer,
        kBuffer,
        kVertexArray,
        kSampler,
        kQuery,
        kTransformFeedback,
        kShader,
        kProgram,
        kObjectKindCount
    };
    // Objects created through the table while counting and not deleted through it.
    int LiveObjects() const { return int(m_Live.size()); }
    int LiveObjects(ObjectKind kind) const;
    int Created(ObjectKind kind) const { return m_Created[kind]; }

    // Used by the counting entries.
    void Record(int slot) { m_Calls.push_back(slot); }
    void ObjectsCreated(ObjectKind kind, int count, const GLuint* names);
    void ObjectsDeleted(ObjectKind kind, int count, const GLuint* names);
    static GLCallCounter* Active();
    static void* Real(int slot);

private:
    GLEntryPointsGLES& m_Table;
    GLEntryPointsGLES m_Saved;
    std::vector<int> m_Calls;
    std::set<std::pair<int, GLuint>> m_Live;
    int m_Created[kObjectKindCount] = {};
};
