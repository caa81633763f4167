#version 440
// The aurora backdrop, one pass: base, spinning conic disc, two bands, three
// blobs and the optional spotlight, each evaluated analytically per pixel.
// Blurs are soft edges of the given radius. Phases come in as uniforms
// (computed in double precision on the CPU), and so do the palette's colours
// (premultiplied) and its blend: the shader has no arrays, no loops and no
// branches on the palette, which keeps it quick to compile on software
// rasterisers (their compiler's memory and time are spent at start-up).
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 size;
    float spinDeg;
    float p1;
    float p2;
    float dA;
    float dB;
    float dC;
    float spotlight;
    // 1 where layers are screen-blended (dark), 0 where composited normally.
    float screenBlend;
    // The base colour.
    vec4 base;
    // Disc stops, every 40° from 3 o'clock, clockwise.
    vec4 disc0; vec4 disc1; vec4 disc2; vec4 disc3; vec4 disc4;
    vec4 disc5; vec4 disc6; vec4 disc7; vec4 disc8; vec4 disc9;
    // Band one: stops evenly spaced over its length (bandOneCount of them;
    // the rest clear).
    vec4 bandOne0; vec4 bandOne1; vec4 bandOne2; vec4 bandOne3;
    vec4 bandOne4; vec4 bandOne5; vec4 bandOne6;
    float bandOneCount;
    // Band two: six stops.
    vec4 bandTwo0; vec4 bandTwo1; vec4 bandTwo2; vec4 bandTwo3; vec4 bandTwo4; vec4 bandTwo5;
    // Blobs: (diameter factor, translation in units of vmax) and the two
    // colours of each.
    vec4 blobOne; vec4 blobTwo; vec4 blobThree;
    vec4 blobOneA; vec4 blobOneB; vec4 blobTwoA; vec4 blobTwoB; vec4 blobThreeA; vec4 blobThreeB;
    vec4 spotColor;
    // A radial glow from the bottom-leading corner (premultiplied colour at
    // the corner, clear at glowRadius points); a clear colour draws none.
    vec4 glowColor;
    float glowRadius;
};

// Weight of stop k of an evenly spaced gradient at position x (in stops).
float hat(float x, float k) { return max(0.0, 1.0 - abs(x - k)); }

vec2 rotate(vec2 v, float deg)
{
    float r = radians(deg);
    float c = cos(r), s = sin(r);
    return vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

// Box centre on one axis: aligned when smaller than the backdrop, else centred.
float place(float e, float s, float align)
{
    float aligned = align < 0.0 ? e * 0.5 : (align > 0.0 ? s - e * 0.5 : s * 0.5);
    return e >= s ? s * 0.5 : aligned;
}

// Local (unrotated, untranslated, unscaled) coordinates of pixel p.
vec2 toLocal(vec2 p, vec2 centre, float deg, vec2 t, vec2 sc)
{
    vec2 q = (p - centre) / sc - t;
    return rotate(q, -deg);
}

// Capsule signed distance, w × h, centred at the origin.
float capsule(vec2 u, float w, float h)
{
    float r = h * 0.5;
    vec2 d = abs(u) - vec2(w * 0.5 - r, 0.0);
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
}

float softEdge(float dist, float blur) { return 1.0 - smoothstep(-blur, blur, dist); }

vec3 compose(vec3 below, vec4 layer)
{
    vec3 screened = below + layer.rgb * (1.0 - below); // screen blend of a premultiplied layer
    vec3 normal = below * (1.0 - layer.a) + layer.rgb;
    return mix(normal, screened, screenBlend);
}

// A blob: a radial gradient to 0.36 d (first colour, second, clear),
// softened by the blur; `g` holds the diameter factor and the translation.
vec4 blob(vec2 p, float W, float H, float vmax, vec4 g, float sc, vec2 align, vec4 a, vec4 b)
{
    float d = g.x * vmax;
    vec2 t = vmax * g.yz;
    vec2 c = vec2(place(d, W, align.x), place(d, H, align.y));
    vec2 u = (p - c) / sc - t;
    float r = length(u) / (0.36 * d);
    return r < 0.5 ? mix(a, b, r * 2.0) : mix(b, vec4(0.0), smoothstep(0.0, 1.0, clamp((r - 0.5) * 2.0, 0.0, 1.0)));
}

void main()
{
    vec2 p = qt_TexCoord0 * size;
    float W = size.x, H = size.y;
    float vmax = max(W, H);
    vec3 col = base.rgb;

    // Spinning disc: conic gradient, 10 stops every 40° clockwise from 3 o'clock.
    {
        float d = 1.7 * vmax;
        vec2 c = vec2(place(d, W, 0.0), place(d, H, -1.0)) + vec2(0.0, -1.05 * vmax);
        vec2 v = p - c;
        float x = mod(degrees(atan(v.y, v.x)) - spinDeg, 360.0) / 40.0;
        vec4 g = disc0 * hat(x, 0.0) + disc1 * hat(x, 1.0) + disc2 * hat(x, 2.0) + disc3 * hat(x, 3.0)
               + disc4 * hat(x, 4.0) + disc5 * hat(x, 5.0) + disc6 * hat(x, 6.0) + disc7 * hat(x, 7.0)
               + disc8 * hat(x, 8.0) + disc9 * hat(x, 9.0);
        col = compose(col, g * softEdge(length(v) - d * 0.5, 90.0));
    }

    // Band one.
    {
        float w = 1.7 * vmax, h = 0.44 * vmax;
        vec2 c = vec2(place(w, W, 0.0), place(h, H, -1.0));
        vec2 t = vmax * vec2(0.14 * p1 - 0.07, 0.06 * p1 - 0.02) - vec2(0.0, 0.2 * vmax);
        vec2 u = toLocal(p, c, 4.0 * p1 - 9.0, t, vec2(1.0, 1.0 + 0.18 * p1));
        float x = clamp(u.x / w + 0.5, 0.0, 1.0) * (bandOneCount - 1.0);
        vec4 g = bandOne0 * hat(x, 0.0) + bandOne1 * hat(x, 1.0) + bandOne2 * hat(x, 2.0) + bandOne3 * hat(x, 3.0)
               + bandOne4 * hat(x, 4.0) + bandOne5 * hat(x, 5.0) + bandOne6 * hat(x, 6.0);
        col = compose(col, g * softEdge(capsule(u, w, h), 80.0));
    }

    // Band two.
    {
        float w = 1.75 * vmax, h = 0.38 * vmax;
        vec2 c = vec2(place(w, W, 0.0), place(h, H, -1.0));
        vec2 t = vmax * vec2(0.08 - 0.16 * p2, 0.03 - 0.05 * p2) - vec2(0.0, 0.26 * vmax);
        vec2 u = toLocal(p, c, 7.0 - 4.0 * p2, t, vec2(1.0, 1.1 - 0.18 * p2));
        float x = clamp(u.x / w + 0.5, 0.0, 1.0) * 5.0;
        vec4 g = bandTwo0 * hat(x, 0.0) + bandTwo1 * hat(x, 1.0) + bandTwo2 * hat(x, 2.0) + bandTwo3 * hat(x, 3.0)
               + bandTwo4 * hat(x, 4.0) + bandTwo5 * hat(x, 5.0);
        col = compose(col, g * softEdge(capsule(u, w, h), 90.0));
    }

    // Three blobs.
    col = compose(col, blob(p, W, H, vmax, blobOne, 1.0 + 0.12 * dA, vec2(-1.0, -1.0), blobOneA, blobOneB));
    col = compose(col, blob(p, W, H, vmax, blobTwo, 1.0 + 0.10 * dB, vec2(1.0, 1.0), blobTwoA, blobTwoB));
    col = compose(col, blob(p, W, H, vmax, blobThree, 1.0 + 0.14 * dC, vec2(0.0, 1.0), blobThreeA, blobThreeB));

    // Spotlight over the top 72 %, composited normally.
    {
        vec2 uv = vec2(p.x / W, p.y / (0.72 * H));
        float r = length(uv - vec2(0.5, -0.12)) / 0.72;
        float on = spotlight * step(p.y, 0.72 * H);
        vec4 s = mix(spotColor, vec4(0.0), clamp(r, 0.0, 1.0)) * on;
        col = col * (1.0 - s.a) + s.rgb;
    }

    // Corner glow, composited normally.
    {
        float r = length(p - vec2(0.0, H)) / max(glowRadius, 1.0);
        vec4 g = glowColor * (1.0 - clamp(r, 0.0, 1.0));
        col = col * (1.0 - g.a) + g.rgb;
    }

    fragColor = vec4(col, 1.0) * qt_Opacity;
}
