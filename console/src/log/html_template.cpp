// The page template of the HTML log export: styles and script; the export fills
// in the information line and the rows.
#include "log/export_page.h"

namespace vv::log {

const std::string_view html_template = R"VVHTML(<!doctype html>
<html lang="sl"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">
<title>Dnevnik konzole Velostran Vuvi</title>
<style>
:root{--bg:#0f1115;--card:#171a21;--line:#262b36;--text:#e7eaf0;--muted:#8d95a6;--accent:#4c8dff;--debug:#7d8696;--info:#4c8dff;--warn:#f0b429;--error:#ff5d5d}
@media (prefers-color-scheme:light){:root{--bg:#f4f6fa;--card:#fff;--line:#e1e5ee;--text:#1b2030;--muted:#677087;--accent:#2563eb;--debug:#8a93a6;--info:#2563eb;--warn:#b7791f;--error:#d62828}}
body{margin:0;background:var(--bg);color:var(--text);font:13px/1.45 "Segoe UI",system-ui,sans-serif}
header{position:sticky;top:0;z-index:1;background:var(--bg);border-bottom:1px solid var(--line);padding:12px 16px}
h1{font-size:18px;font-weight:600;margin:0}
#info{color:var(--muted);font-size:12px;margin:2px 0 8px}
.bar{display:flex;flex-wrap:wrap;gap:6px;align-items:center}
#q{flex:1 1 260px;min-width:200px;padding:5px 8px;border:1px solid var(--line);border-radius:6px;background:var(--card);color:var(--text)}
.chip,button{border:1px solid var(--line);border-radius:12px;padding:2px 10px;background:var(--card);color:var(--muted);cursor:pointer;font:inherit}
.chip.on{background:var(--accent);border-color:var(--accent);color:#fff}
#count{margin-left:auto;color:var(--muted);font-size:12px}
table{width:100%;border-collapse:collapse;background:var(--card)}
td{padding:2px 8px;border-bottom:1px solid var(--line);vertical-align:top;white-space:nowrap}
td.el,td.th{color:var(--muted)}td.el{font-variant-numeric:tabular-nums}
td.mo{color:var(--accent)}
td.msg{white-space:pre-wrap;word-break:break-word;width:100%;font:12px Consolas,"Cascadia Mono",monospace}
tr.WARN td.msg{color:var(--warn)}tr.ERROR td.msg{color:var(--error)}
.lv{display:inline-block;min-width:44px;text-align:center;border-radius:4px;color:#fff;font-size:11px}
.DEBUG{background:var(--debug)}.INFO{background:var(--info)}.WARN{background:var(--warn)}.ERROR{background:var(--error)}
tr.sep td{text-align:center;background:var(--card);color:var(--muted);padding:6px}
mark{background:var(--warn);color:#000}
</style></head><body>
<header><h1>Dnevnik konzole Velostran Vuvi</h1><div id="info"></div>
<div class="bar"><input id="q" placeholder="Išči po besedilu, modulu, niti …" autofocus><span id="levels"></span><span id="mods"></span>
<button id="end">Na konec ↓</button><span id="count"></span></div></header>
<table><tbody id="rows"></tbody></table>
<script>
const INFO=__INFO__;
const DATA=/*DATA*/[];
const $=id=>document.getElementById(id);
const esc=s=>s.replace(/&/g,"&amp;").replace(/</g,"&lt;").replace(/>/g,"&gt;");
const levels={ERROR:true,WARN:true,INFO:true,DEBUG:true};
const mods={};
$("info").textContent=INFO;
function chip(host,label,on,flip){const b=document.createElement("button");b.className="chip"+(on?" on":"");b.textContent=label;
b.onclick=()=>{flip();b.classList.toggle("on");draw()};host.appendChild(b)}
for(const l of Object.keys(levels))chip($("levels"),l,true,()=>{levels[l]=!levels[l]});
for(const m of [...new Set(DATA.map(r=>r[3]))].sort()){mods[m]=false;chip($("mods"),m,false,()=>{mods[m]=!mods[m]})}
function draw(){
const q=$("q").value.toLowerCase();const anyMod=Object.values(mods).some(v=>v);const out=[];let n=0;
for(const r of DATA){
if(levels[r[2]]===false)continue;
if(anyMod&&!mods[r[3]])continue;
if(q&&!(r[0]+" "+r[3]+" "+r[4]+" "+r[5]).toLowerCase().includes(q))continue;
n++;
if(r[3]==="zagon"&&r[5].startsWith("────")){out.push('<tr class="sep"><td colspan="6">'+esc(r[5]+" · "+r[0])+"</td></tr>");continue}
let msg=esc(r[5]);if(q){const eq=esc(q);msg=msg.split(eq).join("<mark>"+eq+"</mark>")}
out.push('<tr class="'+esc(r[2])+'"><td>'+esc(r[0].slice(5))+'</td><td class="el">'+esc(r[1])+'</td><td><span class="lv '+esc(r[2])+'">'+esc(r[2])+
'</span></td><td class="mo">'+esc(r[3])+'</td><td class="th">'+esc(r[4])+'</td><td class="msg">'+msg+"</td></tr>")}
$("rows").innerHTML=out.join("");$("count").textContent=n+" od "+DATA.length+" vrstic"}
$("q").oninput=draw;
$("end").onclick=()=>window.scrollTo(0,document.body.scrollHeight);
draw();window.scrollTo(0,document.body.scrollHeight);
</script></body></html>
)VVHTML";

}  // namespace vv::log
