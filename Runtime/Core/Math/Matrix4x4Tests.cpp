/*
 * Checks the matrix classes against independently computed expectations: a plain triple-loop
 * product, hand-worked projection entries and matrices whose inverses are known. The helpers
 * supply a general matrix, an affine one, and outputs pre-filled with a marker value, so a
 * function that leaves part of its result unwritten is caught. Inversion tests multiply the result
 * back to the identity and repeat the call with input and output being the same object. The later
 * tests run the point transforms over arrays, invert 3x3 matrices, and construct a matrix stack in
 * dirty memory.
 */
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MatrixStack.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace Matrix4x4Tests
{
// Element-by-element product from the definition, as the reference for the vectorised code.
Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0F;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(row, k) * b.Get(k, column);
            out.Get(row, column) = sum;
        }
    }
    return out;
}

// Gives output arguments a recognisable non-zero content, so that a later check proves the callee
// wrote every element it should.
Matrix4x4f Filled(float value)
{
    Matrix4x4f m;
    for (float& element : m.m_Data)
        element = value;
    return m;
}

// Exact test without tolerance: negative zero passes, while a NaN compares unequal to zero and so
// fails.
bool IsAllZero(const Matrix4x4f& m)
{
    for (float element : m.m_Data)
    {
        if (element != 0.0F)
            return false;
    }
    return true;
}

// A rotation, non-uniform scale and translation: affine and well conditioned.
Matrix4x4f SampleAffine()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1.0F, -2.0F, 3.5F), Normalize(Quaternionf(0.2F, -0.4F, 0.1F, 0.9F)), Vector3f(2.0F, 0.5F, 1.5F));
    return m;
}

// Neither its last row nor its last column is that of an affine matrix, so shortcuts that assume a
// (0, 0, 0, 1) row give wrong answers on it. Its determinant is 78, far from singular.
Matrix4x4f SampleGeneral()
{
    const float data[16] = {2, 1, 0, 0.5F, -1, 3, 1, 0, 0, 2, 4, 1, 1, 0, -2, 3};
    return Matrix4x4f(data);
}
}

TEST(Matrix4x4, InvertFullOfSingularMatrixIsFalseWithZeroOutput)
{
    Matrix4x4f m = Matrix4x4Tests::SampleGeneral();
    // Clearing one whole column makes the determinant exactly zero, so the outcome does not hinge
    // on rounding.
    for (int row = 0; row < 4; ++row)
        m.Get(row, 2) = 0.0F;
    Matrix4x4f out = Matrix4x4Tests::Filled(7.0F);
    EXPECT_FALSE(Matrix4x4f::InvertFull(m, out));
    EXPECT_TRUE(Matrix4x4Tests::IsAllZero(out));
}

TEST(Matrix4x4, InvertFullGivesTheInverseAlsoInPlace)
{
    Matrix4x4f out;
    ASSERT_TRUE(Matrix4x4f::InvertFull(Matrix4x4f::identity, out));
    EXPECT_TRUE(CompareApproximately(out, Matrix4x4f::identity, 0.0F));

    const Matrix4x4f m = Matrix4x4Tests::SampleGeneral();
    ASSERT_TRUE(Matrix4x4f::InvertFull(m, out));
    EXPECT_TRUE(CompareApproximately(Matrix4x4Tests::ReferenceProduct(m, out), Matrix4x4f::identity, 1e-5F));

    // Input and output are the same object here. The zero tolerance demands the very values of the
    // separate-output call, so elements must not be overwritten while they are still needed as
    // input.
    Matrix4x4f inPlace = m;
    ASSERT_TRUE(Matrix4x4f::InvertFull(inPlace, inPlace));
    EXPECT_TRUE(CompareApproximately(inPlace, out, 0.0F));

    // The first column's pivot is zero: only row exchange makes this invertible.
    const float permutation[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0};
    ASSERT_TRUE(Matrix4x4f::InvertFull(Matrix4x4f(permutation), out));
    // Exchanging rows 0 and 1 and rows 2 and 3 is undone by doing it again, so this matrix is its
    // own inverse. It is also symmetric, so the storage order of the array does not matter.
    EXPECT_TRUE(CompareApproximately(out, Matrix4x4f(permutation), 0.0F));
}

TEST(Matrix4x4, InvertGeneral3DThresholdOnTheSquaredDeterminant)
{
    struct Case
    {
        float scaleX;
        bool invertible;
    };
    // With the other two scales at 1 the determinant equals scaleX. Its square is 1e-18 for the
    // first case and 1e-26 for the second, so the cut-off must lie between them. The -2 case
    // squares to 4: a mirroring matrix must not be rejected for its negative determinant.
    const Case cases[] = {{1e-9F, true}, {1e-13F, false}, {0.0F, false}, {-2.0F, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scaleX);
        Matrix4x4f m;
        m.SetScale(Vector3f(c.scaleX, 1.0F, 1.0F));
        Matrix4x4f out = Matrix4x4Tests::Filled(7.0F);
        EXPECT_EQ(c.invertible, Matrix4x4f::InvertGeneral3D(m, out));
        if (c.invertible)
            EXPECT_FLOAT_EQ(1.0F / c.scaleX, out.Get(0, 0));
        else
            EXPECT_TRUE(Matrix4x4Tests::IsAllZero(out));
    }

    const Matrix4x4f affine = Matrix4x4Tests::SampleAffine();
    // Inverted in place, while the untouched affine matrix is kept for the multiplication that
    // follows.
    Matrix4x4f inverse = affine;
    ASSERT_TRUE(Matrix4x4f::InvertGeneral3D(inverse, inverse));
    EXPECT_TRUE(CompareApproximately(Matrix4x4Tests::ReferenceProduct(inverse, affine), Matrix4x4f::identity, 1e-5F));
    // The corner element must be exactly 1, not merely within the tolerance used for the product.
    EXPECT_EQ(1.0F, inverse.Get(3, 3));
}

TEST(Matrix4x4, DeterminantByExpansion)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2.0F, 3.0F, 4.0F));
    // Brings the fourth row and column into play: 2 * 3 * 4 * 5 = 120, whereas a determinant of
    // the upper 3x3 alone would give 24.
    m.Get(3, 3) = 5.0F;
    EXPECT_FLOAT_EQ(120.0F, m.GetDeterminant());

    // Exchanging two rows flips the sign; det(M) det(M^-1) = 1.
    const Matrix4x4f general = Matrix4x4Tests::SampleGeneral();
    Matrix4x4f swapped = general;
    for (int column = 0; column < 4; ++column)
        std::swap(swapped.Get(0, column), swapped.Get(2, column));
    EXPECT_NEAR(-general.GetDeterminant(), swapped.GetDeterminant(), 1e-4F);
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::InvertFull(general, inverse));
    EXPECT_NEAR(1.0F, general.GetDeterminant() * inverse.GetDeterminant(), 1e-5F);
}

TEST(Matrix4x4, ComputeTransformTypeByColumnLengths)
{
    struct Case
    {
        Vector3f scale;
        TransformType expected;
    };
    // The second case differs from 1 by about 1e-6, inside the 1e-5 tolerance passed below. A
    // column length carries no sign, so (-2, 2, 2) counts as uniform. Zero scale is expected to be
    // non-uniform even though its three lengths are equal.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},         {Vector3f(1.000001F, 1, 0.999999F), kNoScaleTransform},
        {Vector3f(2, 2, 2), kUniformScaleTransform},    {Vector3f(-2, 2, 2), kUniformScaleTransform},
        {Vector3f(1, 2, 1), kNonUniformScaleTransform}, {Vector3f(0, 0, 0), kNonUniformScaleTransform},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        // The rotation spreads each scale over a whole column, so reading just the diagonal would
        // not recover it; the translation must have no influence.
        m.SetTRS(Vector3f(5, 6, 7), Normalize(Quaternionf(0.3F, 0.1F, -0.2F, 0.9F)), c.scale);
        EXPECT_EQ(c.expected, ComputeTransformType(m, 0.00001F)) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, CompareApproximatelyFailsOnNaN)
{
    Matrix4x4f a = Matrix4x4f::identity;
    EXPECT_TRUE(CompareApproximately(a, Matrix4x4f::identity, 0.0F));
    // Comparisons with NaN are false, so the result depends on how the tolerance test is phrased:
    // it has to fail unless the difference is known to be small. Even a tolerance of 1e30 must not
    // hide the NaN, on whichever side it stands.
    a.Get(2, 1) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(CompareApproximately(a, Matrix4x4f::identity, 1e30F));
    EXPECT_FALSE(CompareApproximately(Matrix4x4f::identity, a, 1e30F));
}

TEST(Matrix4x4, ProjectionMatrices)
{
    Matrix4x4f perspective;
    perspective.SetPerspective(60.0F, 1.0F, 0.3F, 1000.0F);
    // The field of view is 60 degrees, so the scale is the cotangent of 30 degrees, 1.7320508. At
    // aspect 1 both axes share it.
    EXPECT_NEAR(1.7320508F, perspective.Get(0, 0), 1e-6F);
    EXPECT_NEAR(1.7320508F, perspective.Get(1, 1), 1e-6F);
    // With near 0.3 and far 1000 the depth row holds (far + near) / (near - far) and 2 * far *
    // near / (near - far), where 2 * 1000 * 0.3 = 600.
    EXPECT_FLOAT_EQ(1000.3F / -999.7F, perspective.Get(2, 2));
    EXPECT_FLOAT_EQ(600.0F / -999.7F, perspective.Get(2, 3));
    // This row copies -z into w, which causes the perspective divide; the zero in the corner keeps
    // w free of any constant part.
    EXPECT_EQ(-1.0F, perspective.Get(3, 2));
    EXPECT_EQ(0.0F, perspective.Get(3, 3));

    // A symmetric frustum is the same projection.
    const float top = 0.3F / 1.7320508F;
    Matrix4x4f frustum;
    // The half height of the near plane is near * tan(30 degrees), about 0.1732, which gives the
    // same 60 degree opening.
    frustum.SetFrustum(-top, top, -top, top, 0.3F, 1000.0F);
    EXPECT_TRUE(CompareApproximately(frustum, perspective, 1e-4F));

    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(2.0F, 0.3F, 1000.0F);
    perspective.SetPerspective(60.0F, 2.0F, 0.3F, 1000.0F);
    // Aspect 2 halves the horizontal scale: 1.7320508 / 2 = 0.8660254. The cotangent form takes
    // its scale directly, and the depth terms agree because they depend on near and far alone.
    EXPECT_NEAR(0.8660254F, perspective.Get(0, 0), 1e-6F);
    EXPECT_EQ(2.0F, cotan.Get(0, 0));
    EXPECT_EQ(perspective.Get(2, 3), cotan.Get(2, 3));

    // The orthographic box maps onto the clip cube (looking down -z).
    Matrix4x4f ortho;
    ortho.SetOrtho(-4.0F, 2.0F, -1.0F, 3.0F, 0.5F, 10.0F);
    // Near and far are distances along -z, so the near corner sits at z = -0.5 and the far one at
    // z = -10. They must land on -1 and 1.
    const Vector4f nearCorner = ortho.MultiplyPoint4(Vector3f(-4.0F, -1.0F, -0.5F));
    const Vector4f farCorner = ortho.MultiplyPoint4(Vector3f(2.0F, 3.0F, -10.0F));
    EXPECT_TRUE(CompareApproximately(Vector3f(nearCorner.x, nearCorner.y, nearCorner.z), Vector3f(-1, -1, -1), 1e-6F));
    EXPECT_TRUE(CompareApproximately(Vector3f(farCorner.x, farCorner.y, farCorner.z), Vector3f(1, 1, 1), 1e-6F));
    EXPECT_EQ(1.0F, farCorner.w);
}

TEST(Matrix4x4, ProductsMatchTheDefinition)
{
    const Matrix4x4f a = Matrix4x4Tests::SampleGeneral();
    const Matrix4x4f b = Matrix4x4Tests::SampleAffine();
    Matrix4x4f product = a;
    product *= b;
    EXPECT_TRUE(CompareApproximately(product, Matrix4x4Tests::ReferenceProduct(a, b), 1e-5F));

    const Matrix4x4f c = Matrix4x4Tests::SampleAffine();
    Matrix4x4f d;
    d.SetTR(Vector3f(-3, 0.5F, 2), Normalize(Quaternionf(-0.5F, 0.5F, 0.5F, 0.5F)));
    // The bottom row has to be written too: a leftover 9 would not match the (0, 0, 0, 1) row of
    // the reference product.
    Matrix4x4f affineProduct = Matrix4x4Tests::Filled(9.0F);
    MultiplyMatrices3x4(c, d, affineProduct);
    EXPECT_TRUE(CompareApproximately(affineProduct, Matrix4x4Tests::ReferenceProduct(c, d), 1e-5F));

    // Scale and Translate multiply on the right.
    Matrix4x4f scaled = a;
    // Multiplying on the right scales the columns of a by 2, -1 and 0.5; multiplying on the left
    // would scale its rows instead.
    scaled.Scale(Vector3f(2, -1, 0.5F));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, -1, 0.5F));
    EXPECT_TRUE(CompareApproximately(scaled, Matrix4x4Tests::ReferenceProduct(a, scale), 1e-6F));
    Matrix4x4f translated = a;
    translated.Translate(Vector3f(1, 2, -3));
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(1, 2, -3));
    EXPECT_TRUE(CompareApproximately(translated, Matrix4x4Tests::ReferenceProduct(a, translate), 1e-5F));

    Matrix4x4f transposed = a;
    transposed.Transpose();
    EXPECT_EQ(a.Get(1, 3), transposed.Get(3, 1));
    EXPECT_EQ(a.Get(2, 0), transposed.Get(0, 2));
}

TEST(Matrix4x4, BasisBuilders)
{
    // A right-handed orthonormal set, the quarter turn about y. Its entries are 0, 1 and -1, so
    // the products below are exact and can be compared with zero tolerance.
    const Vector3f axisX(0, 0, -1), axisY(0, 1, 0), axisZ(1, 0, 0);
    Matrix4x4f basis, transposed, positioned;
    basis.SetBasis(axisX, axisY, axisZ);
    transposed.SetBasisTransposed(axisX, axisY, axisZ);
    positioned.SetPositionAndBasis(Vector3f(4, 5, 6), axisX, axisY, axisZ);
    EXPECT_EQ(axisZ, basis.GetAxisZ());
    EXPECT_TRUE(CompareApproximately(Matrix4x4Tests::ReferenceProduct(basis, transposed), Matrix4x4f::identity, 0.0F));
    // The unit x point lands on the position plus the first axis: (4, 5, 6) + (0, 0, -1) = (4, 5,
    // 5).
    EXPECT_EQ(Vector3f(4, 5, 6) + axisX, positioned.MultiplyPoint3(Vector3f(1, 0, 0)));
    EXPECT_EQ(1.0F, positioned.Get(3, 3));
}

TEST(Matrix4x4, TransformPointsOverPackedAndInterleavedArrays)
{
    struct Vertex
    {
        Vector3f position;
        float uv[2];
    };
    // Seven points: one group of four and a tail of three in the packed form.
    const int kCount = 7;
    const Matrix4x4f m = Matrix4x4Tests::SampleAffine();
    Vertex vertices[kCount];
    Vector3f packed[kCount];
    for (int i = 0; i < kCount; ++i)
    {
        vertices[i].position = Vector3f(float(i), float(i * i) - 3.0F, 0.5F * float(i) + 1.0F);
        // The marker between positions shows whether a strided write spills past the three floats
        // of a position.
        vertices[i].uv[0] = vertices[i].uv[1] = 42.0F;
        packed[i] = vertices[i].position;
    }

    Vector3f directions[kCount], points[kCount];
    TransformPoints3x3Packed(m, packed, directions, kCount);
    TransformPoints3x4(m, packed, sizeof(Vector3f), points, sizeof(Vector3f), kCount);
    // Overwrites its own source, so it must follow the two calls above that still read the
    // original points from packed.
    TransformPoints3x3(m, packed, sizeof(Vector3f), packed, sizeof(Vector3f), kCount);
    TransformPoints3x4(m, &vertices[0].position, sizeof(Vertex), &vertices[0].position, sizeof(Vertex), kCount);
    for (int i = 0; i < kCount; ++i)
    {
        // Both in-place calls have replaced their inputs, so the original point is computed again;
        // for i = 2 it is (2, 1, 2).
        const Vector3f p(float(i), float(i * i) - 3.0F, 0.5F * float(i) + 1.0F);
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(p), directions[i], 1e-5F)) << i;
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(p), packed[i], 1e-5F)) << i;
        EXPECT_TRUE(CompareApproximately(m.MultiplyPoint3(p), points[i], 1e-5F)) << i;
        EXPECT_TRUE(CompareApproximately(m.MultiplyPoint3(p), vertices[i].position, 1e-5F)) << i;
        EXPECT_EQ(42.0F, vertices[i].uv[0]);
        EXPECT_EQ(42.0F, vertices[i].uv[1]);
    }
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    Matrix3x3f m = Matrix3x3f::FromMatrix4x4f(Matrix4x4Tests::SampleAffine());
    const Matrix3x3f original = m;
    ASSERT_TRUE(m.Invert());
    const Vector3f v(0.3F, -1.0F, 2.0F);
    EXPECT_TRUE(CompareApproximately(v, m.MultiplyVector3(original.MultiplyVector3(v)), 1e-5F));

    Matrix3x3f normal = original;
    ASSERT_TRUE(normal.InvertTranspose());
    // Element (0, 1) of the inverse must reappear at (1, 0), which tells the inverse transpose
    // from the plain inverse.
    EXPECT_NEAR(m.Get(0, 1), normal.Get(1, 0), 1e-6F);

    Matrix3x3f singular;
    // A zero y scale makes the determinant zero; the failed call must also clear the matrix rather
    // than leave it as it was.
    singular.SetScale(Vector3f(1, 0, 1));
    EXPECT_FALSE(singular.Invert());
    for (float element : singular.m_Data)
        EXPECT_EQ(0.0F, element);
}

TEST(MatrixStack, ANewStackHoldsTheIdentityAlone)
{
    // Built over garbage, as the static stacks of the scripting layer may be.
    alignas(MatrixStack) unsigned char storage[sizeof(MatrixStack)];
    // Fills the memory with non-zero bytes so that the identity below can only come from the
    // constructor.
    std::memset(storage, 0xCD, sizeof(storage));
    const MatrixStack* stack = new (storage) MatrixStack;
    EXPECT_EQ(1, stack->depth);
    // In sixteen consecutive elements the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0F : 0.0F, stack->Top().m_Data[i]) << i;
}
