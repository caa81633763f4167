#version 440
// The soft glow of a rounded rectangle: a smooth ramp in from every edge of
// the (enlarged) item, squared. relativeSize is the ramp's length over the
// item's size; spread strengthens the colour near the rectangle.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color;
    float relativeSizeX;
    float relativeSizeY;
    float spread;
};

float linearstep(float e0, float e1, float x)
{
    return clamp((x - e0) / (e1 - e0), 0.0, 1.0);
}

void main()
{
    float alpha = smoothstep(0.0, relativeSizeX, 0.5 - abs(0.5 - qt_TexCoord0.x))
                * smoothstep(0.0, relativeSizeY, 0.5 - abs(0.5 - qt_TexCoord0.y));
    float m = linearstep(spread, 1.0 - spread, alpha);
    fragColor = color * qt_Opacity * m * m;
}
