-- What the owner and the shops read of the chain.

-- The owner's list of refused rows: one line per shop, table and kind of
-- reason, with how often and the last rows.
create view public.vCentre_Refusal as
  select r.sShopNo, r.sTable, r.sKind, r.sReason, r.nTimes, r.dtFirst, r.dtLast, r.jLastRows
    from public.tCentre_Refusal r;
revoke all on public.vCentre_Refusal from public;

-- What waits for the owner: cards on the hot list (both shops named) and
-- movements past a shop's day limit.
create view public.vCentre_OwnerQueue as
  select 'hot'::text as sWhat, h.sCardNo, h.sShopNo1 as sShopNo, h.sShopNo2 as sOtherShopNo, h.sReason,
         h.dtSince as dtSince
    from centre_data.tCentre_HotCard h
  union all
  select 'waiting', j.sCardNo, j.sShopNo, j.sExchID, j.sWaitReason, j.dtDecided
    from public.tCst_CardExchange j where j.nCardMoved = 2;
revoke all on public.vCentre_OwnerQueue from public;

-- A shop's own refusal lines.
create view public.vCentre_MyRefusals with (security_barrier) as
  select r.sTable, r.sKind, r.sReason, r.nTimes, r.dtFirst, r.dtLast, r.jLastRows
    from public.tCentre_Refusal r where r.sShopNo = public.CentreShopNo();
revoke all on public.vCentre_MyRefusals from public;
grant select on public.vCentre_MyRefusals to centre_shop;

-- Every movement on the cards a shop issued, whoever made it: the shop, the
-- time, the kind, the amounts, and what the centre made of it. On the hot
-- list a card's row names both shops.
create view public.vCentre_CardMoves with (security_barrier) as
  select j.sCardNo, j.sShopNo, j.dtYmd, j.nFlag, j.cCashPay, j.cFreeCost, j.cLeftAmt, j.sExchID,
         j.nCardMoved, j.nLinkCount, j.sWaitReason
    from public.tCst_CardExchange j
    join centre_data.tCst_Card c on c.sCardNo = j.sCardNo
   where c.sShopNo = public.CentreShopNo();
revoke all on public.vCentre_CardMoves from public;
grant select on public.vCentre_CardMoves to centre_shop;
