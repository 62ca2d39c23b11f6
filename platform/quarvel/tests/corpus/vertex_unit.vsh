attribute vec2 a_Coord;
varying vec2 Coord;
attribute vec3 a_Normal;
transformed varying vec3 Normal;
attribute vec3 a_Position;
transformed varying vec4 Position_WorldSpace;
attribute vec3 a_Tangent;
varying vec3 Tangent;
attribute vec3 a_Bent;
varying vec3 Bent;
attribute vec4 a_Direction;
transformed invariant varying vec4 Direction;

void main()
{
	Coord = a_Coord;
	Normal = a_Normal;
	qv_Position = vec4(a_Position, 1.000000000000000);
	Position_WorldSpace = vec4(a_Position, 1.000000000000000);
	Tangent = (mat3(qv_PrimitiveTransformMatrix)*a_Tangent);
	Bent = (mat3(qv_PrimitiveTransformMatrixInverseTranspose)*a_Bent);
	Direction = a_Direction;
	if ((qv_VertexID<0))
		qv_Position = (qv_PrimitiveTransformMatrixInverse*qv_Position);
}

