#pragma once
// The drawing layer behind a view: its size in points, how many pixels a point has, and whether
// it is opaque. A plain layer only keeps these values; a layer that has a drawable of its own (the
// OpenGL ES layer) follows size changes through OnBoundsChanged.

class Layer
{
public:
    Layer() = default;
    virtual ~Layer() = default;
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    float GetWidth() const { return m_Width; }
    float GetHeight() const { return m_Height; }
    void SetBoundsSize(float width, float height);

    float GetContentsScale() const { return m_ContentsScale; }
    void SetContentsScale(float scale);

    bool IsOpaque() const { return m_Opaque; }
    void SetOpaque(bool opaque) { m_Opaque = opaque; }

    // The size in whole pixels: the size in points times the scale, each rounded.
    int GetPixelWidth() const;
    int GetPixelHeight() const;

protected:
    virtual void OnBoundsChanged() {}

private:
    float m_Width = 0.0F;
    float m_Height = 0.0F;
    float m_ContentsScale = 1.0F;
    bool m_Opaque = false;
};
