#version 440
// A shadow cast by a shape: the blurred coverage, moved by `offset` (in
// texture coordinates), in `color`, and with `cut` 1 left out wherever the
// shape itself is drawn, so that no shadow shows through a translucent
// surface. The cut takes in the shape's faintest edge pixels too: a faint
// surface's edge left half shadowed and half bare would show a seam of
// light. With `cut` 0 (text and icons, opaque where drawn) the shadow lies
// whole under the shape.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color;
    vec2 offset;
    float cut;
};
layout(binding = 1) uniform sampler2D blurred;
layout(binding = 2) uniform sampler2D shape;

void main()
{
    float shadow = texture(blurred, qt_TexCoord0 - offset).a;
    float inside = cut * clamp(texture(shape, qt_TexCoord0).a * 100.0, 0.0, 1.0);
    fragColor = vec4(color.rgb, 1.0) * (color.a * shadow * (1.0 - inside) * qt_Opacity);
}
