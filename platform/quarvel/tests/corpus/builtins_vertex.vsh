// Built-ins of vertex shaders.
attribute vec3 a_Position;
attribute float a_Weight;
uniform sampler2D heights;
varying float Height;
varying mat3 Basis;

void main()
{
	vec2 uv = vec2(float(qv_VertexID), a_Weight);
	Height = texture2D(heights, uv).r + texture2DLod(heights, uv, 0.0).g + float(textureSize(heights, 0).x) + qvHashToFloat(qvHash(qv_VertexID));
	Basis = mat3(qv_PrimitiveTransformMatrixInverseTranspose);
	qv_Position = qv_PrimitiveTransformMatrix * qv_PrimitiveTransformMatrixInverse * vec4(a_Position + vec3(0.0, Height, 0.0), 1.0);
}
