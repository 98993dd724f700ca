#pragma once
// The physics-engine objects the physics module hands out through IPhysics without a type of their
// own there (IPhysics::CreateHeightField); IPhysics::ReleasePhysXObject releases them.
//   PhysXObject* field = GetIPhysics()->CreateHeightField(description);
//   static_cast<HeightFieldObject*>(field)->GetHeightField();   // inside physics
//   GetIPhysics()->ReleasePhysXObject(field);

namespace physx
{
class PxHeightField;
}

class PhysXObject
{
public:
    // Releases the engine object and frees this one.
    virtual void Release() = 0;

protected:
    virtual ~PhysXObject() = default;
};

class HeightFieldObject final : public PhysXObject
{
public:
    explicit HeightFieldObject(physx::PxHeightField* heightField) : m_HeightField(heightField) {}
    physx::PxHeightField* GetHeightField() const { return m_HeightField; }
    void Release() override;

private:
    ~HeightFieldObject() override = default;
    physx::PxHeightField* m_HeightField;
};
