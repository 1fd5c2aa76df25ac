/*
 * Implements key handling, point encoding, key agreement and ECDSA once for each kind of curve,
 * leaving field arithmetic to virtual methods. Parameters arrive as hex text and become big
 * integers; Prepare must run before any product is asked for. Key derivation and agreement go
 * through Multiply, which turns a one-term SumOfProducts into a normalised point, whereas
 * verification sums two products in one call. Signing takes its own path: it works on fixed-width
 * limbs modulo N and obtains the nonce's product from SecretGeneratorX. Points from outside pass
 * IsValidPublicPoint before they are multiplied.
 */
#include "security/core/curves/weierstrass_curve.h"

#include <algorithm>

#include "crypto/random/system_random.h"
#include "crypto/secret_marks.h"
#include "security/core/bigint/montgomery.h"
#include "security/core/codec/asn1_compiler.h"
#include "security/core/codec/ssh_integers.h"

namespace xelvantis {
namespace {

// The first byte of an encoded point.
constexpr uint8_t kInfinityForm = 0;
constexpr uint8_t kUncompressedForm = 4;

TBigInteger FromHex(std::string_view text) { return TBigInteger::CreateFromText(text, 16); }

TBytes EncodeSignature(const TScECSignature& signature, bool ssh_format) {
  if (ssh_format) {
    TSSH2DataStream stream;
    stream.WriteMPInt(signature.R.GetBytes());
    stream.WriteMPInt(signature.S.GetBytes());
    return stream.ToBytes();
  }
  TScASN1Compiler compiler;
  compiler.Parse(asn1_EC_SIGN_DESC);
  compiler.GetValueByName("R")->SetAsBigInteger(signature.R.GetBytes());
  compiler.GetValueByName("S")->SetAsBigInteger(signature.S.GetBytes());
  return compiler.Build();
}

TScECSignature DecodeSignature(TByteView data, bool ssh_format) {
  if (ssh_format) {
    TSSH2DataReader reader(data);
    // The braces fix the order of evaluation from left to right, so R is read before S. The
    // numbers' ranges are left for Verify to check.
    return {reader.ReadBigInteger(), reader.ReadBigInteger()};
  }
  TScASN1Compiler compiler;
  if (!compiler.ParseBytes(asn1_EC_SIGN_DESC, data)) throw EScError(seWrongDataFormat);
  return {TBigInteger::CreateFromBytes(compiler.GetValueByName("R")->GetAsBigInteger()),
          TBigInteger::CreateFromBytes(compiler.GetValueByName("S")->GetAsBigInteger())};
}

}  // namespace

void TScECPointBI::Assign(const TScCustomECPoint* source) {
  if (source != nullptr) *this = AssignmentSource(*this, *source);
}

// Two projective forms of one affine point with different Z count as unequal, so normalise both
// before comparing points. A point of another class gives false.
bool TScECPointBI::Equals(const TScCustomECPoint& other) const {
  const auto* point = dynamic_cast<const TScECPointBI*>(&other);
  return point != nullptr && X == point->X && Y == point->Y && Z == point->Z;
}

// G starts normalised, through the default Z of 1. Prepare is not called here, since a call from a
// base constructor could not reach the derived class's override.
TScECCryptographyBI::TScECCryptographyBI(const TScECParameters& parameters)
    : P(FromHex(parameters.P)),
      A(FromHex(parameters.A)),
      B(FromHex(parameters.B)),
      N(FromHex(parameters.N)),
      G(FromHex(parameters.Gx), FromHex(parameters.Gy)) {
  IsNamedCurve = true;
  CoordinateSize = parameters.Size;
}

void TScECCryptographyBI::Assign(const TScCustomECCryptography* source) {
  if (source == nullptr) return;
  TScCustomECCryptography::Assign(source);
  const TScECCryptographyBI& curve = AssignmentSource(*this, *source);
  P = curve.P;
  A = curve.A;
  B = curve.B;
  N = curve.N;
  G = curve.G;
  Seed = curve.Seed;
  Cofactor = curve.Cofactor;
  // Comes last, because it derives the field's data from the P, A and B just copied.
  Prepare();
}

bool TScECCryptographyBI::Equals(const TScCustomECCryptography& other) const {
  if (!TScCustomECCryptography::Equals(other)) return false;
  const auto& curve = static_cast<const TScECCryptographyBI&>(other);
  // Seed and Cofactor take no part in the comparison.
  return P == curve.P && A == curve.A && B == curve.B && N == curve.N && G.Equals(curve.G);
}

std::unique_ptr<TScCustomECPoint> TScECCryptographyBI::CreatePoint() const {
  return std::make_unique<TScECPointBI>();
}

TScECPrivateKey TScECCryptographyBI::CreatePrivateKey(TByteView bytes) const {
  TBigInteger key = TBigInteger::CreateFromBytes(bytes);
  if (!IsValidScalar(key)) throw EScError(seInvalidInputArgs);
  return key;
}

std::unique_ptr<TScCustomECPoint> TScECCryptographyBI::GetPublicKey(
    const TScECPrivateKey& key) const {
  auto point = std::make_unique<TScECPointBI>(Multiply(PrivateKeyAs<TBigInteger>(key), G));
  // Multiples of a point on the curve stay on it, so a failure here tells of bad parameters, such
  // as a G that does not satisfy the equation.
  if (!IsPointOnCurve(*point)) throw EScError(seWrongEllipticCurvesParameters);
  return point;
}

// IsPointOnCurve ignores Z, so normalisation is tested separately, which also refuses infinity.
// The range test refuses a second spelling of a coordinate, such as X + P.
bool TScECCryptographyBI::IsValidPublicPoint(const TScECPointBI& point) const {
  return point.IsNormalized() && IsFieldElement(point.X) && IsFieldElement(point.Y) &&
         IsPointOnCurve(point);
}

// Never returns infinity: NormalizePoint raises sePointInfinitive for it.
TScECPointBI TScECCryptographyBI::Multiply(const TBigInteger& scalar,
                                           const TScECPointBI& point) const {
  TScECPointBI product = SumOfProducts({{scalar, point}});
  NormalizePoint(product);
  return product;
}

std::unique_ptr<TScCustomECPoint> TScECCryptographyBI::MultiplyPoint(
    const TScCustomECPoint& point, const TScECPrivateKey& key) const {
  const auto& factor = PointAs<TScECPointBI>(point);
  // A point off the curve would belong to another group, perhaps a small one, where the product
  // could tell something about the key.
  if (!IsValidPublicPoint(factor)) throw EScError(seInvalidInputArgs);
  return std::make_unique<TScECPointBI>(Multiply(PrivateKeyAs<TBigInteger>(key), factor));
}

std::unique_ptr<TScCustomECPoint> TScECCryptographyBI::DecodePoint(TByteView data) const {
  // Infinity decodes without error, yet MultiplyPoint and Verify refuse it later, as its Z is not
  // 1.
  if (data.size() == 1 && data[0] == kInfinityForm) return CreatePoint();
  const auto size = static_cast<size_t>(CoordinateSize);
  // With 32-byte coordinates the whole encoding is 2 * 32 + 1 = 65 bytes.
  if (data.size() != 2 * size + 1 || data[0] != kUncompressedForm) {
    throw EScError(seWrongECPointFormat);
  }
  auto point = std::make_unique<TScECPointBI>(TBigInteger::CreateFromBytes(data.subspan(1, size)),
                                              TBigInteger::CreateFromBytes(data.last(size)));
  if (!IsValidPublicPoint(*point)) throw EScError(seWrongECPointFormat);
  if (point->X.IsZero() && point->Y.IsZero()) SetInfinity(*point);
  return point;
}

// X and Y are written as stored, without dividing by Z, so the point must be normalised or
// infinity.
TBytes TScECCryptographyBI::EncodePoint(const TScCustomECPoint& point) const {
  const auto& coordinates = PointAs<TScECPointBI>(point);
  if (coordinates.IsInfinity()) return {kInfinityForm};
  TBytes data{kUncompressedForm};
  Append(data, coordinates.X.GetBytesPadded(CoordinateSize));
  Append(data, coordinates.Y.GetBytesPadded(CoordinateSize));
  return data;
}

TSecretBytes TScECCryptographyBI::SharedSecret(const TScCustomECPoint& peer,
                                               const TScECPrivateKey& key) const {
  // The temporary point lives until the end of the full expression, long enough for X to be read.
  // The secret has a fixed width, leading zero bytes included.
  return PointAs<TScECPointBI>(*MultiplyPoint(peer, key)).X.GetSecretBytes(CoordinateSize);
}

TBigInteger TScECCryptographyBI::GeneratePrivateKey(IScRandom* random) const {
  return TBigInteger::GenRandomInRange(1, N.Subtract(1),
                                       random != nullptr ? *random : RandomSource());
}

void TScECCryptographyBI::GenerateKeyPair(TScECData& data, IScRandom* random) const {
  TScECPrivateKey key = GeneratePrivateKey(random);
  // Must precede the move, as it reads the key. If it raises, data is left unchanged.
  data.PublicPoint = GetPublicKey(key);
  data.PrivateKey = std::move(key);
}

// The leftmost bits of the hash, as many as N has (SEC 1, section 4.1.3).
TBigInteger TScECCryptographyBI::HashToInteger(TByteView hash) const {
  const auto wanted = static_cast<size_t>(N.BitCount());
  const size_t given = 8 * hash.size();
  // A 512-bit hash with a 256-bit N is shifted by 256; a hash shorter than N is kept whole, and
  // the test keeps the unsigned difference from wrapping. The result may still be N or more.
  return TBigInteger::CreateFromBytes(hash).ShiftRight(given > wanted ? given - wanted : 0);
}

TLimbs TScECCryptographyBI::SecretGeneratorX(TLimbView scalar) const {
  TLimbs x(P.Limbs().size());
  const TBigInteger product = Multiply(TBigInteger(TLimbs(scalar.begin(), scalar.end())), G).X;
  // The product may have fewer limbs than P; the upper limbs of x then stay zero.
  std::copy(product.Limbs().begin(), product.Limbs().end(), x.begin());
  return x;
}

// s = (e + r * d) / k modulo N, on residues of N's width, with 1 / k as k^(N - 2): nothing here
// depends on the value of the nonce or of the key, not even their lengths.
TBytes TScECCryptographyBI::Sign(TByteView hash, const TScECPrivateKey& private_key,
                                 const TScCustomECPoint& /*public_key*/) const {
  const TMontgomeryModulus order(N);
  const size_t size = order.Size();
  // key, message and nonce hold residues in Montgomery form; plain holds the nonce as an ordinary
  // number, which SignWithNonce expects.
  TLimbs key(size), message(size), nonce(size), plain(size);
  // At the width of N, or the key's own where it is longer, so that the work is the same for every
  // key below N.
  const TLimbView key_limbs = PrivateKeyAs<TBigInteger>(private_key).Limbs();
  TLimbs padded(std::max(size, key_limbs.size()));
  std::copy(key_limbs.begin(), key_limbs.end(), padded.begin());
  order.ImportLimbs(key.data(), padded);
  order.Import(message.data(), HashToInteger(hash));

  TScECSignature signature;
  // R and S start at zero, so the loop runs at least once; a zero nonce, R or S leads to another
  // draw.
  while (signature.R.IsZero() || signature.S.IsZero()) {
    order.DrawResidue(nonce.data());
    order.ExportLimbs(plain.data(), nonce.data());
    TLimb any = 0;
    for (const TLimb limb : plain) any |= limb;
    TLimb is_zero = limbs::MaskIfZero(any);
    // Only the answer whether the nonce is zero is released for the branch; its limbs stay secret.
    MarkAsPublic(&is_zero, sizeof(is_zero));
    if (is_zero == 0) signature = SignWithNonce(order, key.data(), message.data(), plain);
  }
  return EncodeSignature(signature, SSHSignatureFormat);
}

TScECSignature TScECCryptographyBI::SignWithNonce(const TMontgomeryModulus& order, const TLimb* key,
                                                  const TLimb* message, TLimbView nonce) const {
  const size_t size = order.Size();
  TLimbs residue(size), sum(size), inverse(size), plain(size);
  TLimbs x = SecretGeneratorX(nonce);
  // R, published in the signature, is this x modulo N, so the reduction may take variable time.
  MarkAsPublic(x.data(), x.size() * sizeof(TLimb));
  TScECSignature signature;
  signature.R = TBigInteger(std::move(x)).Mod(N);
  order.Import(sum.data(), signature.R);
  order.Multiply(sum.data(), sum.data(), key);
  order.Add(sum.data(), sum.data(), message);
  order.ImportLimbs(residue.data(), nonce);
  // Relies on N being prime. With N = 7, nonce 3, key 4, R = 3 and message 1, sum is 1 + 3 * 4 = 6
  // modulo 7, the inverse is 3^5 = 5, and S = 30 mod 7 = 2.
  order.PublicPower(inverse.data(), residue.data(), N.Subtract(2));
  order.Multiply(sum.data(), sum.data(), inverse.data());
  order.ExportLimbs(plain.data(), sum.data());
  MarkAsPublic(plain.data(), plain.size() * sizeof(TLimb));
  signature.S = TBigInteger(plain);
  return signature;
}

bool TScECCryptographyBI::Verify(TByteView hash, TByteView signature,
                                 const TScCustomECPoint& public_key) const {
  const auto& point = PointAs<TScECPointBI>(public_key);
  const auto [r, s] = DecodeSignature(signature, SSHSignatureFormat);
  // Must precede the inversion, since InvertModOrder takes only numbers from 1 to N - 1.
  if (!IsValidScalar(r) || !IsValidScalar(s) || !IsValidPublicPoint(point)) return false;

  const TBigInteger w = InvertModOrder(s);
  // For a genuine signature the scalars add up to the nonce times G. With N = 7, hash 1, r = 3, s
  // = 2 and key 4, w is 4, the scalars are 4 and 5, and 4 + 5 * 4 = 24 gives the nonce 3.
  TScECPointBI sum =
      SumOfProducts({{HashToInteger(hash).Multiply(w).Mod(N), G}, {r.Multiply(w).Mod(N), point}});
  // Tested before NormalizePoint, which would raise instead of letting the signature count as
  // false.
  if (sum.IsInfinity()) return false;
  NormalizePoint(sum);
  // x is a field element and can exceed N, so it is reduced just as signing reduced it for R.
  return sum.X.Mod(N) == r;
}

}  // namespace xelvantis
