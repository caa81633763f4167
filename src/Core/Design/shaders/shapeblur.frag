#version 440
// The first, sideways pass of a shadow's blur: what the content draws, taken
// as a shape (anything drawn at all, a faint tint included, counts as
// covered), blurred with the nine taps of blur.frag. `delta` is the step in
// texture coordinates. The coverage is written to every channel.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 delta;
};
layout(binding = 1) uniform sampler2D source;

float covered(vec2 at)
{
    return clamp(texture(source, at).a * 25.0, 0.0, 1.0);
}

void main()
{
    float c = covered(qt_TexCoord0) * 0.2270270270;
    c += covered(qt_TexCoord0 + delta * 1.3846153846) * 0.3162162162;
    c += covered(qt_TexCoord0 - delta * 1.3846153846) * 0.3162162162;
    c += covered(qt_TexCoord0 + delta * 3.2307692308) * 0.0702702703;
    c += covered(qt_TexCoord0 - delta * 3.2307692308) * 0.0702702703;
    fragColor = vec4(c) * qt_Opacity;
}
