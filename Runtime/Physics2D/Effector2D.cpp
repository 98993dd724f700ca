/*
 * Keeps an effector in the 2D physics manager's list from construction to destruction; when no
 * manager exists, both ends skip the list.
 */
#include "Runtime/Physics2D/Effector2D.h"

#include "Runtime/Physics2D/Physics2DManager.h"

Object* Effector2D::Create(MemoryLabel label, ObjectCreationMode)
{
    return ORVEX_NEW(Effector2D, label)(label);
}

Effector2D::Effector2D(MemoryLabel label) : Behaviour(label), m_Contacts(kMemPhysics2D)
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddEffector(*this);
}

Effector2D::~Effector2D()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveEffector(*this);
}
