<?xml version="1.0" encoding="UTF-8"?>
<tileset firstgid="99" name="ground" tilewidth="32" tileheight="32">
 <image source="images/ground.png" width="128" height="64"/>
 <tile id="2"><properties><property name="water" value="1"/></properties></tile>
</tileset>
