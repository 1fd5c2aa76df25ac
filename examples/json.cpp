// An object goes to JSON, into a tree, through BSON and into a hub message.

#include <iostream>

#include "security/web/json/deserializer.h"
#include "security/web/json/serializer.h"
#include "security/web/mapping/object_serializer.h"
#include "security/web/mapping/property.h"
#include "security/web/mapping/text_deserializer.h"
#include "security/web/signalr/hub_protocol.h"

using namespace xelvantis;

struct TOrder : TSerializedObject {
  int32_t Id = 0;
  TDateTime Placed = 0;
  StringNullable Note;
  std::vector<double> Prices;

  const TPropertyList& Properties() const override {
    // Static because the caller gets a reference. It is built on the first call and shared by the
    // orders, which works because it holds pointers to members and not the address of an object.
    static const TPropertyList list{
        Property("Id", &TOrder::Id), AsDateTime(Property("Placed", &TOrder::Placed)),
        Property("Note", &TOrder::Note), Property("Prices", &TOrder::Prices)};
    return list;
  }
};

int main() try {
  const std::shared_ptr<TOrder> order = TTextToObjectDeserializer().FromJSON<TOrder>(
      R"({"id": 7, "placed": "2024-01-31T06:00:00Z", "prices": [1.5, 20]})");
  const std::string text = TObjectSerializer().ToJSON(order.get());
  std::cout << text << '\n';

  const TCRJSONValuePtr tree = TJSONDeserializer().FromText(text);
  TMemoryStream bson;
  TJSONSerializer().ToBinary(*tree, bson);
  // Reading goes on from the stream's position, which writing has moved, so it is set back to the
  // start of the document.
  bson.SetPosition(0);
  const TCRJSONValuePtr copy = TJSONDeserializer().FromBinaryStream(bson);
  // The steps of the path count from zero: `Prices.1` of [1.5, 20] is 20.
  std::cout << bson.Size() << " bytes of BSON; the second price is "
            << copy->As<TCRJSONObject>().FindValue("Prices.1")->AsString() << '\n';

  const TScInvocationMessage call("1", "PlaceOrder", {ObjectToVariant(order)});
  std::cout << AsText(TScJsonHubProtocol().GetMessageBytes(call)) << '\n';
  // Compares with the text made before BSON, so a value that changed on the way gives exit code 1.
  return copy->AsString() == text ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << error.what() << '\n';
  return 1;
}
