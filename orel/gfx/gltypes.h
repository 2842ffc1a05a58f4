#ifndef OREL_GFX_GLTYPES_H_
#define OREL_GFX_GLTYPES_H_

// The GL types and enumerants of the installed OpenGL ES headers (3.2 and the
// extension header), which cover every entry of the graphics manager's table.
#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#ifndef GL_APIENTRY
#define GL_APIENTRY
#endif

// Desktop GL enumerants that the ES headers lack.
#ifndef GL_MAX_CLIP_DISTANCES
#define GL_MAX_CLIP_DISTANCES 0x0D32
#endif
#ifndef GL_MAX_VIEWS_OVR
#define GL_MAX_VIEWS_OVR 0x9631
#endif
#ifndef GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#endif
#ifndef GL_MAX_FRAGMENT_UNIFORM_COMPONENTS
#define GL_MAX_FRAGMENT_UNIFORM_COMPONENTS 0x8B49
#endif
#ifndef GL_MAX_VERTEX_UNIFORM_COMPONENTS
#define GL_MAX_VERTEX_UNIFORM_COMPONENTS 0x8B4A
#endif

#endif  // OREL_GFX_GLTYPES_H_
